#include "sim/web/WebServer.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace sim {

using nlohmann::json;

namespace {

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

// Why the port cannot be had, asked of the system before the server binds.
std::optional<std::string> probePort(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return std::string("cannot open a socket: ") + std::strerror(errno);
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::optional<std::string> error;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        int why = errno;
        if (why == EADDRINUSE)
            error = "port " + std::to_string(port) + " is in use (choose another with --port N)";
        else
            error = "cannot use port " + std::to_string(port) + ": " + std::strerror(why);
    }
    ::close(fd);
    return error;
}

// The body of a POST as a JSON object; an error text when it is none.
std::optional<std::string> parseBody(const httplib::Request& req, json& body) {
    auto type = req.get_header_value("Content-Type");
    if (type.rfind("application/json", 0) != 0) return "the body must be JSON (Content-Type: application/json)";
    body = json::parse(req.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) return "the body is not a JSON object";
    return std::nullopt;
}

} // namespace

WebServer::WebServer(Driver& driver, std::string pageFolder, Driver::WallClock wallClock)
    : driver_(driver), pageFolder_(std::move(pageFolder)), http_(std::make_unique<httplib::Server>()),
      session_(driver, std::move(wallClock)) {
    routes();
}

WebServer::~WebServer() { stop(); }

bool WebServer::allowedHost(const std::string& host) const {
    std::string port = ":" + std::to_string(port_);
    return host == kAddress + port || host == "localhost" + port;
}

bool WebServer::allowedOrigin(const std::string& origin) const {
    return origin.empty() || allowedHost(origin.rfind("http://", 0) == 0 ? origin.substr(7) : std::string("-"));
}

void WebServer::routes() {
    httplib::Server& http = *http_;
    http.set_payload_max_length(kMaxBody);
    http.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        if (!allowedHost(req.get_header_value("Host"))) {
            sendError(res, 403, "this server answers only at http://" + std::string(kAddress) + ":" + std::to_string(port_));
            return httplib::Server::HandlerResponse::Handled;
        }
        if (!allowedOrigin(req.get_header_value("Origin"))) {
            sendError(res, 403, "requests from another origin are refused");
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    http.set_post_routing_handler([](const httplib::Request&, httplib::Response& res) {
        res.set_header("Cache-Control", "no-store");
        res.set_header("X-Content-Type-Options", "nosniff");
        res.set_header("Content-Security-Policy",
                       "default-src 'self'; img-src 'self' blob:; frame-ancestors 'none'; form-action 'none'");
    });

    http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty()) return;
        if (res.status == 413) sendError(res, 413, "the request body is larger than " + std::to_string(kMaxBody / 1024) + " KiB");
        else if (res.status == 404) sendError(res, 404, "nothing is served at this address");
        else sendError(res, res.status, "the request cannot be answered");
    });

    auto page = [this](const std::string& file, const std::string& type) {
        return [this, file, type](const httplib::Request&, httplib::Response& res) {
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

    http.Get("/api/state", [this](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex_);
        sendJson(res, 200, session_.state(req.get_param_value("secrets") == "1"));
    });
    http.Get("/api/shot.png", [this](const httplib::Request&, httplib::Response& res) {
        std::string png;
        {
            std::lock_guard lock(mutex_);
            png = session_.shotPNG();
        }
        res.set_content(png, "image/png");
    });
    http.Get("/api/script", [this](const httplib::Request&, httplib::Response& res) {
        std::lock_guard lock(mutex_);
        res.set_header("Content-Disposition", "attachment; filename=\"recorded.txt\"");
        res.set_content(session_.script(), "text/plain; charset=utf-8");
    });
    http.Get("/api/updates", [this](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/event-stream", [this, seen = std::uint64_t(0)](std::size_t, httplib::DataSink& sink) mutable {
            std::unique_lock lock(mutex_);
            changed_.wait_for(lock, std::chrono::seconds(15),
                              [&] { return stopping_ || session_.generation() != seen; });
            if (stopping_) return false;
            std::string message;
            if (session_.generation() != seen) {
                seen = session_.generation();
                message = "data: " + std::to_string(seen) + "\n\n";
            } else {
                message = ": still here\n\n";
            }
            lock.unlock();
            return sink.write(message.data(), message.size());
        });
    });

    http.Post("/api/command", [this](const httplib::Request& req, httplib::Response& res) {
        json body;
        if (auto error = parseBody(req, body)) return sendError(res, 400, *error);
        auto line = body.find("line");
        if (line == body.end() || !line->is_string()) return sendError(res, 400, "the body needs \"line\": a command line");
        WebSession::Outcome outcome;
        {
            std::lock_guard lock(mutex_);
            outcome = session_.run(line->get<std::string>());
        }
        changed_.notify_all();
        // A command that names nothing on the screen fails in the driver and changes nothing.
        using Kind = WebSession::Outcome::Kind;
        int status = outcome.kind == Kind::Done ? 200 : outcome.kind == Kind::Malformed ? 400 : outcome.kind == Kind::Refused ? 403 : 422;
        if (!outcome.ok) return sendJson(res, status, json{{"ok", false}, {"error", outcome.error}, {"output", outcome.output}});
        sendJson(res, 200, json{{"ok", true}, {"output", outcome.output}});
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
        changed_.notify_all();
        sendJson(res, 200, json{{"ok", true}});
    });
    http.Post("/api/reset", [this](const httplib::Request& req, httplib::Response& res) {
        json body;
        if (auto error = parseBody(req, body)) return sendError(res, 400, *error);
        auto confirm = body.find("confirm");
        if (confirm == body.end() || *confirm != true) return sendError(res, 400, "a reset needs \"confirm\": true");
        resetRequested_ = true;
        sendJson(res, 200, json{{"ok", true}});
        // The answer goes out first; the device starts over once the server has ended.
        std::thread([this] { stop(); }).detach();
    });
}

std::optional<std::string> WebServer::bind(int port) {
    if (port < 0 || port > 65535) return "no port " + std::to_string(port);
    if (port != 0)
        if (auto error = probePort(port)) return error;
    if (port == 0) {
        port_ = http_->bind_to_any_port(kAddress);
        if (port_ <= 0) return std::string("cannot bind ") + kAddress;
    } else {
        if (!http_->bind_to_port(kAddress, port)) return "cannot bind " + std::string(kAddress) + ":" + std::to_string(port);
        port_ = port;
    }
    return std::nullopt;
}

void WebServer::tick() {
    std::uint64_t before;
    bool busy;
    {
        std::lock_guard lock(mutex_);
        before = session_.generation();
        session_.followWallClock();
        busy = session_.isBusy();
        if (session_.generation() != before) changed_.notify_all();
    }
    std::unique_lock lock(mutex_);
    // Often while something moves on its own; rarely while the screen stands still.
    changed_.wait_for(lock, std::chrono::milliseconds(busy ? 25 : 200), [this] { return stopping_.load(); });
}

void WebServer::serve() {
    std::atomic<bool> listening{true};
    std::thread clock([this, &listening] {
        while (!stopping_) tick();
        // A stop that came before the server listened is repeated until it ends.
        while (listening) {
            http_->stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    http_->listen_after_bind();
    listening = false;
    stop();
    clock.join();
}

void WebServer::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (http_) http_->stop();
}

} // namespace sim
