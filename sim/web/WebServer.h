#pragma once
// The simulated tablet in a web page: an HTTP server on the loopback address
// over one WebSession. It serves the page (plain HTML, CSS and JavaScript from
// sim/web/page), the screen as a PNG drawn by the same renderer as `shot`, the
// text and panels as JSON, and server-sent events when they change. Every
// action of the page is a driver command line posted to /api/command.
//
// Only 127.0.0.1 is bound. A request whose Host or Origin is not the address
// served is refused, so that no other web page can drive the device; malformed,
// oversized or refused requests get an error status and change nothing.

#include "sim/web/WebSession.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace httplib {
class Server;
}

namespace sim {

class WebServer {
public:
    static constexpr const char* kAddress = "127.0.0.1";
    // The largest request body taken; a command line is far shorter.
    static constexpr std::size_t kMaxBody = 16 * 1024;

    // pageFolder holds index.html, app.js and style.css.
    WebServer(Driver& driver, std::string pageFolder, Driver::WallClock wallClock = {});
    ~WebServer();
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;

    // Binds 127.0.0.1:port (0: any free port). An error text when it cannot,
    // naming the reason ("port 8080 is in use").
    std::optional<std::string> bind(int port);
    int port() const { return port_; }
    // Serves until stop(); the clock follows the wall clock meanwhile.
    void serve();
    // Ends serve(); safe from any thread.
    void stop();
    // The page asked for a reset and confirmed it: serve() ended for it.
    bool resetRequested() const { return resetRequested_; }

private:
    void routes();
    bool allowedHost(const std::string& host) const;
    bool allowedOrigin(const std::string& origin) const;
    void tick();

    Driver& driver_;
    std::string pageFolder_;
    std::unique_ptr<httplib::Server> http_;
    std::mutex mutex_;
    std::condition_variable changed_;
    WebSession session_;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> resetRequested_{false};
};

} // namespace sim
