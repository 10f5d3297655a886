#pragma once
// The simulated tablet in a web page: an HTTP server on the loopback address
// over one WebSession. It serves the page (plain HTML, CSS and JavaScript from
// sim/web/page), the screen as a PNG drawn by the same renderer as `shot`, the
// text and panels as JSON, and server-sent events when they change. Every
// action of the page is a driver command line posted to /api/command.
//
// Only 127.0.0.1 is bound. A request whose Host or Origin is not the address
// served, or that a browser marks as sent by another site, is refused, so that
// no other web page can drive or read the device; malformed, oversized or
// refused requests get an error status and change nothing.
//
// Threads: the RequestGate reads every request whole before a worker answers
// it, the update streams have a thread of their own, and the clock follows the
// wall clock on another; the device itself is touched under one lock.

#include "sim/web/RequestGate.h"
#include "sim/web/UpdateStreams.h"
#include "sim/web/WebSession.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace sim {

class WebServer {
public:
    static constexpr const char* kAddress = "127.0.0.1";
    // The largest request body taken; a command line is far shorter.
    static constexpr std::size_t kMaxBody = RequestGate::kMaxBody;
    // Threads that answer requests; every request reaches them whole.
    static constexpr int kWorkers = 3;

    // pageFolder holds index.html, app.js, style.css and favicon.svg.
    WebServer(Driver& driver, std::string pageFolder, Driver::WallClock wallClock = {});
    ~WebServer();
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;

    // Binds 127.0.0.1:port (0: any free port). An error text when it cannot,
    // naming the reason ("port 8080 is in use").
    std::optional<std::string> bind(int port);
    // Takes over a socket that listens on 127.0.0.1, kept open across a
    // restart of this process; an error text when it is none.
    std::optional<std::string> adopt(int fd);
    int port() const { return port_; }
    // Serves until stop(); the clock follows the wall clock meanwhile.
    void serve();
    // Ends serve(); safe from any thread.
    void stop();
    // The page asked for a reset and confirmed it: serve() ended for it.
    bool resetRequested() const { return resetRequested_; }
    // The listening socket, which the server then leaves open (for a restart
    // that keeps the address); -1 when there is none.
    int releaseListener();
    // Each request as one line ("GET /api/state 200"); none by default.
    void setLog(std::function<void(const std::string&)> log) { log_ = std::move(log); }

    // Whether a request may be answered, from its Host, Origin and
    // Sec-Fetch-Site headers: the refusal, or none.
    std::optional<RequestGate::Refusal> admission(const RequestGate::Head& head) const;

    class Http;

private:
    void routes();
    bool allowedHost(const std::string& host) const;
    bool allowedOrigin(const std::string& origin) const;
    void tick();
    void work();
    void answer(int fd, std::string bytes);
    void published();

    Driver& driver_;
    std::string pageFolder_;
    std::unique_ptr<Http> http_;
    std::mutex mutex_;
    std::condition_variable changed_;
    WebSession session_;
    UpdateStreams streams_;
    std::unique_ptr<RequestGate> gate_;
    int listenFd_ = -1;
    int port_ = 0;
    std::function<void(const std::string&)> log_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> resetRequested_{false};

    std::mutex workMutex_;
    std::condition_variable workReady_;
    std::deque<std::pair<int, std::string>> work_;
};

} // namespace sim
