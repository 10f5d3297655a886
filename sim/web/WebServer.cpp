/*
 * Runs the page's local HTTP server. serve builds a RequestGate whose callbacks admit by Host,
 * Origin and Sec-Fetch-Site, pass update-stream requests to UpdateStreams and queue the rest for
 * kWorkers worker threads. The workers replay the gate's bytes through httplib's routing over a
 * ReadStream. A clock thread repeatedly calls tick to move the session with the wall clock and
 * publish generation changes. mutex_ guards the session and gate_, and workMutex_ guards the job
 * queue. stop sets stopping_, stops the gate and the streams and wakes every waiting thread, after
 * which serve joins them and closes the jobs left.
 */
#include "sim/web/WebServer.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace sim {

using nlohmann::json;

namespace {

// The whole file as bytes, or nullopt when it cannot be opened.
std::optional<std::string> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void sendJson(httplib::Response& res, int status, const json& body) {
    res.status = status;
    // Screen texts are the pages' own; a stray byte that is no UTF-8 shows as a
    // replacement character instead of failing the answer.
    res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

void sendError(httplib::Response& res, int status, const std::string& message) {
    sendJson(res, status, json{{"ok", false}, {"error", message}});
}

// The body of a POST as a JSON object; an error text when it is none.
std::optional<std::string> parseBody(const httplib::Request& req, json& body) {
    auto type = req.get_header_value("Content-Type");
    // rfind at position 0 is a prefix test, so "application/json; charset=utf-8" passes.
    if (type.rfind("application/json", 0) != 0) return "the body must be JSON (Content-Type: application/json)";
    // Parsing without exceptions: malformed JSON yields a discarded value instead of throwing.
    body = json::parse(req.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) return "the body is not a JSON object";
    return std::nullopt;
}

// A connection whose request the gate has read: httplib reads those bytes
// first, then the socket (which has nothing more to give for one request).
class ReadStream final : public httplib::Stream {
public:
    ReadStream(int fd, std::string bytes) : fd_(fd), bytes_(std::move(bytes)) {}
    // True while buffered bytes remain; after that, only if the socket turns readable within
    // kWaitMilliseconds.
    bool is_readable() const override { return at_ < bytes_.size() || waitFor(POLLIN); }
    bool is_writable() const override { return waitFor(POLLOUT); }
    ssize_t read(char* ptr, size_t size) override {
        if (at_ < bytes_.size()) {
            size_t n = std::min(size, bytes_.size() - at_);
            std::memcpy(ptr, bytes_.data() + at_, n);
            at_ += n;
            return static_cast<ssize_t>(n);
        }
        // Once the gate's bytes are spent, a read waits for the socket and returns -1 if it stays
        // silent for kWaitMilliseconds.
        if (!waitFor(POLLIN)) return -1;
        return ::recv(fd_, ptr, size, MSG_DONTWAIT);
    }
    ssize_t write(const char* ptr, size_t size) override {
        if (!waitFor(POLLOUT)) return -1;
        ssize_t n = ::send(fd_, ptr, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        // A send that would block reports 0 bytes written instead of an error.
        return n < 0 && (errno == EAGAIN || errno == EINTR) ? 0 : n;
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override { address(::getpeername, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { address(::getsockname, ip, port); }
    socket_t socket() const override { return fd_; }

private:
    // A reader that takes more than this for a picture is given up.
    static constexpr int kWaitMilliseconds = 2000;
    bool waitFor(short events) const {
        pollfd p{fd_, events, 0};
        // A timeout (0) or poll failure (-1) counts as not ready. So does readiness for other
        // events only, such as a bare hang-up.
        return ::poll(&p, 1, kWaitMilliseconds) > 0 && (p.revents & events);
    }
    void address(int (*get)(int, sockaddr*, socklen_t*), std::string& ip, int& port) const {
        sockaddr_in a{};
        socklen_t length = sizeof a;
        ip.clear();
        port = 0;
        // Only IPv4 peers are reported; otherwise ip stays empty and port 0.
        if (get(fd_, reinterpret_cast<sockaddr*>(&a), &length) != 0 || a.sin_family != AF_INET) return;
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
        ip = text;
        port = ntohs(a.sin_port);
    }
    int fd_;
    std::string bytes_;
    size_t at_ = 0;
};

std::string lowerCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The port a listening socket is bound to on 127.0.0.1; 0 when it is none.
int loopbackPort(int fd) {
    sockaddr_in a{};
    socklen_t length = sizeof a;
    int listening = 0;
    socklen_t size = sizeof listening;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) != 0 || a.sin_family != AF_INET ||
        a.sin_addr.s_addr != htonl(INADDR_LOOPBACK))
        return 0;
    if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0 || !listening) return 0;
    return ntohs(a.sin_port);
}

} // namespace

// httplib answers the requests: routing, the body's JSON, the answer's framing.
class WebServer::Http : public httplib::Server {
public:
    // Runs httplib's request handling over the gate's bytes. WebServer::answer closes the
    // connection afterwards, whatever the outcome.
    void answer(int fd, std::string bytes) {
        ReadStream stream(fd, std::move(bytes));
        bool closed = false;
        process_request(stream, true, closed, nullptr);
    }
};

WebServer::WebServer(Driver& driver, std::string pageFolder, Driver::WallClock wallClock)
    : driver_(driver), pageFolder_(std::move(pageFolder)), http_(std::make_unique<Http>()),
      session_(driver, std::move(wallClock)) {
    routes();
}

WebServer::~WebServer() {
    stop();
    if (listenFd_ >= 0) ::close(listenFd_);
}

// The address served, by number or as localhost (host names know no case), with
// exactly the port served: no other name, suffix, trailing dot or port.
bool WebServer::allowedHost(const std::string& host) const {
    // The port is whatever follows the last colon. With port_ 8080, "LOCALHOST:8080" passes and
    // "localhost:" fails for its empty port. A bare "localhost" passes only when port_ is 80.
    auto colon = host.rfind(':');
    std::string name = colon == std::string::npos ? host : host.substr(0, colon);
    std::string port = colon == std::string::npos ? std::string() : host.substr(colon + 1);
    bool portServed = port == std::to_string(port_) || (port.empty() && colon == std::string::npos && port_ == 80);
    name = lowerCase(name);
    return portServed && (name == kAddress || name == "localhost");
}

bool WebServer::allowedOrigin(const std::string& origin) const {
    return origin.empty() || (origin.rfind("http://", 0) == 0 && allowedHost(origin.substr(7)));
}

std::optional<RequestGate::Refusal> WebServer::admission(const RequestGate::Head& head) const {
    // Host is checked on every path, so a request under any other name is refused 403 before
    // routing.
    if (!allowedHost(head.header("host")))
        return RequestGate::Refusal{403, "this server answers only at http://" + std::string(kAddress) + ":" + std::to_string(port_)};
    if (!allowedOrigin(head.header("origin"))) return RequestGate::Refusal{403, "requests from another origin are refused"};
    // A browser names the site a request comes from: another site's page may
    // neither drive the device nor read it, not even with a plain GET (an image).
    std::string site = lowerCase(head.header("sec-fetch-site"));
    // Only paths under /api/ are fenced this way. "same-origin", "none" or a missing header pass.
    if (head.path.rfind("/api/", 0) == 0 && (site == "cross-site" || site == "same-site"))
        return RequestGate::Refusal{403, "requests from other sites are refused"};
    return std::nullopt;
}

void WebServer::routes() {
    httplib::Server& http = *http_;
    // The gate has read and bounded every request already; this is a second fence.
    http.set_payload_max_length(kMaxBody);
    // Logs each request httplib answers. Requests refused at the gate reach log_ through the
    // gate's own log callback instead.
    http.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
        if (log_) log_(req.method + " " + req.path + " " + std::to_string(res.status));
    });
    http.set_post_routing_handler([](const httplib::Request&, httplib::Response& res) {
        res.set_header("Cache-Control", "no-store");
        res.set_header("X-Content-Type-Options", "nosniff");
        // The policy lets the page load only its own files and blob: pictures, and forbids framing
        // and form posts.
        res.set_header("Content-Security-Policy",
                       "default-src 'self'; img-src 'self' blob:; frame-ancestors 'none'; form-action 'none'");
    });

    http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        // A handler that already set a body keeps it. Otherwise a JSON error in the gate's form is
        // built from the status.
        if (!res.body.empty()) return;
        if (res.status == 413) sendError(res, 413, "the request body is larger than " + std::to_string(kMaxBody / 1024) + " KiB");
        else if (res.status == 404) sendError(res, 404, "nothing is served at this address");
        else sendError(res, res.status, "the request cannot be answered");
    });

    auto page = [this](const std::string& file, const std::string& type) {
        return [this, file, type](const httplib::Request&, httplib::Response& res) {
            // The file is read on every request, so edits in the page folder show without a
            // restart.
            auto content = readFile(pageFolder_ + "/" + file);
            if (!content) {
                sendError(res, 500, "the page's file " + file + " is missing from " + pageFolder_);
                return;
            }
            res.set_content(*content, type.c_str());
        };
    };
    http.Get("/", page("index.html", "text/html; charset=utf-8"));
    http.Get("/app.js", page("app.js", "text/javascript; charset=utf-8"));
    http.Get("/style.css", page("style.css", "text/css; charset=utf-8"));
    http.Get("/favicon.svg", page("favicon.svg", "image/svg+xml"));
    // /favicon.ico answers with the SVG file under the SVG type.
    http.Get("/favicon.ico", page("favicon.svg", "image/svg+xml"));

    http.Get("/api/state", [this](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex_);
        // Each query flag is on only when its value is exactly "1".
        sendJson(res, 200, session_.state(req.get_param_value("secrets") == "1", req.get_param_value("frames") == "1"));
    });
    http.Get("/api/shot.png", [this](const httplib::Request&, httplib::Response& res) {
        std::string png;
        {
            std::lock_guard lock(mutex_);
            // The picture is taken under the lock and set into the answer after the lock is
            // released.
            png = session_.shotPNG();
        }
        res.set_content(png, "image/png");
    });
    http.Get("/api/script", [this](const httplib::Request&, httplib::Response& res) {
        std::lock_guard lock(mutex_);
        res.set_header("Content-Disposition", "attachment; filename=\"recorded.txt\"");
        res.set_content(session_.script(), "text/plain; charset=utf-8");
    });
    http.Post("/api/command", [this](const httplib::Request& req, httplib::Response& res) {
        json body;
        if (auto error = parseBody(req, body)) return sendError(res, 400, *error);
        auto line = body.find("line");
        if (line == body.end() || !line->is_string()) return sendError(res, 400, "the body needs \"line\": a command line");
        WebSession::Outcome outcome;
        std::uint64_t generation;
        {
            std::lock_guard lock(mutex_);
            outcome = session_.run(line->get<std::string>());
            generation = session_.generation();
        }
        // published reads the generation again under the lock and hands it to the update streams.
        published();
        // A command that names nothing on the screen fails in the driver and changes nothing.
        using Kind = WebSession::Outcome::Kind;
        // Done maps to 200, Malformed to 400, Refused to 403 and any other kind to 422. When ok is
        // set, the answer is 200 whatever the kind.
        int status = outcome.kind == Kind::Done ? 200 : outcome.kind == Kind::Malformed ? 400 : outcome.kind == Kind::Refused ? 403 : 422;
        // The generation lets the page fetch the new picture at once.
        if (!outcome.ok)
            return sendJson(res, status, json{{"ok", false}, {"error", outcome.error}, {"output", outcome.output}, {"generation", generation}});
        sendJson(res, 200, json{{"ok", true}, {"output", outcome.output}, {"ran", outcome.ran}, {"generation", generation}});
    });
    http.Post("/api/record", [this](const httplib::Request& req, httplib::Response& res) {
        json body;
        if (auto error = parseBody(req, body)) return sendError(res, 400, *error);
        auto on = body.find("on");
        if (on == body.end() || !on->is_boolean()) return sendError(res, 400, "the body needs \"on\": true or false");
        {
            std::lock_guard lock(mutex_);
            session_.setRecording(on->get<bool>());
        }
        published();
        sendJson(res, 200, json{{"ok", true}});
    });
    http.Post("/api/reset", [this](const httplib::Request& req, httplib::Response& res) {
        json body;
        if (auto error = parseBody(req, body)) return sendError(res, 400, *error);
        auto confirm = body.find("confirm");
        // Only a JSON true passes; 1 or "true" are refused.
        if (confirm == body.end() || *confirm != true) return sendError(res, 400, "a reset needs \"confirm\": true");
        resetRequested_ = true;
        // The answer goes out first; the device starts over once the server has
        // ended (the worker stops it after answering).
        sendJson(res, 200, json{{"ok", true}});
    });
}

std::optional<std::string> WebServer::bind(int port) {
    if (port < 0 || port > 65535) return "no port " + std::to_string(port);
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return std::string("cannot open a socket: ") + std::strerror(errno);
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 128) != 0) {
        int why = errno;
        ::close(fd);
        if (why == EADDRINUSE) return "port " + std::to_string(port) + " is in use (choose another with --port N)";
        return "cannot use port " + std::to_string(port) + ": " + std::strerror(why);
    }
    return adopt(fd);
}

// Takes ownership of fd in every case: it is closed when unusable, and otherwise replaces any
// earlier listener. port_ comes from the socket itself and is what allowedHost compares against.
std::optional<std::string> WebServer::adopt(int fd) {
    int port = loopbackPort(fd);
    if (port == 0) {
        ::close(fd);
        return "descriptor " + std::to_string(fd) + " is no socket listening on " + kAddress;
    }
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    if (listenFd_ >= 0) ::close(listenFd_);
    listenFd_ = fd;
    port_ = port;
    return std::nullopt;
}

// Hands the listener to the caller, who then owns it. With listenFd_ at -1, neither the destructor
// nor serve uses it again.
int WebServer::releaseListener() {
    int fd = listenFd_;
    listenFd_ = -1;
    return fd;
}

void WebServer::published() {
    std::uint64_t generation;
    {
        std::lock_guard lock(mutex_);
        generation = session_.generation();
    }
    streams_.publish(generation);
}

// before and after bracket followWallClock under one lock, so only changes made by the clock are
// published here. Routes publish their own.
void WebServer::tick() {
    std::uint64_t before, after;
    bool busy;
    {
        std::lock_guard lock(mutex_);
        before = session_.generation();
        session_.followWallClock();
        busy = session_.isBusy();
        after = session_.generation();
    }
    if (after != before) streams_.publish(after);
    // The wait ends early only when stop sets stopping_ and notifies changed_. Otherwise busy
    // picks 25 ms or 200 ms between ticks.
    std::unique_lock lock(mutex_);
    // Often while something moves on its own; rarely while the screen stands still.
    changed_.wait_for(lock, std::chrono::milliseconds(busy ? 25 : 200), [this] { return stopping_.load(); });
}

// Each connection carries one request: after httplib answers, the socket is half-closed and
// closed. A reset request stops the whole server once its own answer has gone out.
void WebServer::answer(int fd, std::string bytes) {
    http_->answer(fd, std::move(bytes));
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
    if (resetRequested_) stop();
}

void WebServer::work() {
    for (;;) {
        std::pair<int, std::string> job;
        {
            std::unique_lock lock(workMutex_);
            // stopping_ takes precedence over queued work: jobs left in work_ are closed by serve,
            // not answered.
            workReady_.wait(lock, [this] { return stopping_ || !work_.empty(); });
            if (stopping_) return;
            job = std::move(work_.front());
            work_.pop_front();
        }
        answer(job.first, std::move(job.second));
    }
}

void WebServer::serve() {
    if (listenFd_ < 0) return;
    // Requests that wait for a worker are few: more than this many is a flood.
    constexpr std::size_t kMaxWaiting = 256;
    RequestGate::Callbacks callbacks;
    callbacks.admit = [this](const RequestGate::Head& head) { return admission(head); };
    callbacks.isStream = [](const RequestGate::Head& head) { return head.method == "GET" && head.path == "/api/updates"; };
    callbacks.stream = [this](int fd) { streams_.add(fd); };
    callbacks.dispatch = [this](int fd, std::string bytes) {
        {
            std::lock_guard lock(workMutex_);
            // When kMaxWaiting jobs already wait, or the server is stopping, the connection is
            // answered 503 on the gate's thread and closed.
            if (work_.size() < kMaxWaiting && !stopping_) {
                work_.emplace_back(fd, std::move(bytes));
                fd = -1;
            }
        }
        if (fd >= 0) {
            RequestGate::sendBriefly(fd, RequestGate::errorAnswer(503, "the server is busy; try again"));
            ::close(fd);
            return;
        }
        workReady_.notify_one();
    };
    callbacks.log = [this](const std::string& line) {
        if (log_) log_(line);
    };
    {
        // gate_ is set under mutex_, and stop reads it under the same lock. So a stop either
        // reaches the gate or leaves stopping_ for the check below.
        std::lock_guard lock(mutex_);
        gate_ = std::make_unique<RequestGate>(listenFd_, std::move(callbacks));
    }
    // A stop that came before gate_ existed is passed on here, so run returns at once.
    if (stopping_) gate_->stop();
    // The streams start from the session's current generation.
    published();
    std::thread clock([this] {
        while (!stopping_) tick();
    });
    std::vector<std::thread> workers;
    for (int i = 0; i < kWorkers; ++i) workers.emplace_back([this] { work(); });

    // The calling thread becomes the gate's thread until stop, or until a poll failure ends run.
    gate_->run();

    // stop runs again in case run ended on its own, so the clock and the workers see stopping_ and
    // can be joined.
    stop();
    clock.join();
    for (auto& worker : workers) worker.join();
    // Requests still waiting are not answered: their connections close.
    std::lock_guard lock(workMutex_);
    for (auto& job : work_) ::close(job.first);
    work_.clear();
}

// Can be called more than once and from any thread, including a worker after a reset.
void WebServer::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        if (gate_) gate_->stop();
    }
    // Ends the clock thread's wait in tick at once.
    changed_.notify_all();
    {
        // Taking workMutex_ once makes any worker that checked stopping_ under that lock be
        // waiting before the notify, so its wakeup is not lost.
        std::lock_guard lock(workMutex_);
    }
    workReady_.notify_all();
    streams_.stop();
}

} // namespace sim
