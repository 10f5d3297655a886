/*
 * Runs the web server's accepting thread. run polls the listening socket, a wake pipe and every
 * pending connection. readMore gathers bytes into each Pending until its head parses and its
 * declared body is in, and refuse answers and closes any connection that breaks a limit or its
 * deadline. A finished request leaves its Pending with fd set to -1 while its descriptor goes to
 * the stream or dispatch callback, which then owns it, and run sweeps such entries out. stop only
 * sets a flag and writes to the pipe, so it can be called while run blocks in poll.
 */
#include "sim/web/RequestGate.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <deque>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace sim {

namespace {

using Clock = std::chrono::steady_clock;

const char* reasonPhrase(int status) {
    switch (status) {
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 408: return "Request Timeout";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 431: return "Request Header Fields Too Large";
    case 503: return "Service Unavailable";
    default: return "Error";
    }
}

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string trimmed(const std::string& text) {
    auto start = text.find_first_not_of(" \t");
    if (start == std::string::npos) return {};
    auto end = text.find_last_not_of(" \t");
    return text.substr(start, end - start + 1);
}

} // namespace

// One connection still being read. fd turns -1 once the connection is closed or handed on, which
// marks the entry for removal. bodyLength is the parsed Content-Length, and stays 0 when none is
// given.
struct RequestGate::Pending {
    int fd = -1;
    Clock::time_point deadline;
    std::string bytes;
    Head head;
    std::size_t headLength = 0; // with its blank line; 0 until the head is whole
    std::size_t bodyLength = 0;
};

std::string RequestGate::Head::header(const std::string& lowerName) const {
    auto it = headers.find(lowerName);
    return it == headers.end() ? std::string() : it->second;
}

// Both pipe ends are non-blocking, so stop's write never blocks on a full pipe and run can drain
// it to empty. If pipe2 fails, both ends stay -1.
RequestGate::RequestGate(int listenFd, Callbacks callbacks) : listenFd_(listenFd), callbacks_(std::move(callbacks)) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        wakeRead_ = fds[0];
        wakeWrite_ = fds[1];
    }
}

RequestGate::~RequestGate() {
    ::close(wakeRead_);
    ::close(wakeWrite_);
}

void RequestGate::stop() {
    stopping_ = true;
    char c = 1;
    [[maybe_unused]] ssize_t n = ::write(wakeWrite_, &c, 1);
}

std::string RequestGate::errorAnswer(int status, const std::string& message) {
    std::string body = nlohmann::json{{"ok", false}, {"error", message}}.dump() + "\n";
    return "HTTP/1.1 " + std::to_string(status) + " " + reasonPhrase(status) +
           "\r\nContent-Type: application/json\r\nCache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\n"
           "Connection: close\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Tries for at most about 200 ms. EAGAIN or EINTR waits up to 50 ms for room. Any other failure or
// a zero-byte send stops at once, and whatever is unsent is dropped.
void RequestGate::sendBriefly(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    auto giveUp = Clock::now() + std::chrono::milliseconds(200);
    while (sent < bytes.size() && Clock::now() < giveUp) {
        ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 50);
        } else {
            return;
        }
    }
}

// Logs the method and the target cut to 200 characters, writing '-' for parts not yet parsed, plus
// the status. It then sends the error, half-closes so the client sees the answer end, closes, and
// sets fd = -1 so run removes the entry.
void RequestGate::refuse(Pending& pending, int status, const std::string& message) {
    if (callbacks_.log)
        callbacks_.log((pending.head.method.empty() ? std::string("-") : pending.head.method) + " " +
                       (pending.head.target.empty() ? std::string("-") : pending.head.target.substr(0, 200)) + " " +
                       std::to_string(status));
    sendBriefly(pending.fd, errorAnswer(status, message));
    ::shutdown(pending.fd, SHUT_WR);
    ::close(pending.fd);
    pending.fd = -1;
}

bool RequestGate::readMore(Pending& p) {
    // Caps what one Pending may buffer at kMaxHead + kMaxBody + 1 bytes. Anything past the request
    // itself is cut off later by the resize.
    const std::size_t room = kMaxHead + kMaxBody + 1;
    char buffer[4096];
    // A client may close its sending side right after a whole request: that
    // request is still answered.
    bool closed = false;
    for (;;) {
        // want is the room left, capped at the buffer's size. The inner min keeps the subtraction
        // from wrapping if bytes already hold more.
        std::size_t want = std::min(sizeof buffer, room - std::min(room, p.bytes.size()));
        if (want == 0) break;
        ssize_t n = ::recv(p.fd, buffer, want, MSG_DONTWAIT);
        if (n > 0) {
            p.bytes.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) break;
        // n == 0 is the peer's orderly shutdown. Any other recv error falls through to a silent
        // close with no answer.
        if (n == 0) {
            closed = true;
            break;
        }
        ::close(p.fd);
        p.fd = -1;
        return false;
    }
    // The other side closed (or failed) before its request was whole.
    auto incomplete = [&] {
        if (!closed) return true;
        ::close(p.fd);
        p.fd = -1;
        return false;
    };

    if (p.headLength == 0) {
        auto end = p.bytes.find("\r\n\r\n");
        // Counts newlines only inside the head, or in everything received while no blank line has
        // come. For "GET / HTTP/1.1\r\nHost: a\r\nAccept: b\r\n\r\n" the count is 2, one per
        // header line, because the last header's newline is part of the blank-line marker.
        std::size_t lines = static_cast<std::size_t>(std::count(p.bytes.begin(), p.bytes.begin() + std::min(p.bytes.size(), end == std::string::npos ? p.bytes.size() : end), '\n'));
        // Without a blank line, more than kMaxHead bytes already cannot become a valid head. With
        // one, the head plus its four-byte marker must fit: with kMaxHead 8192, end + 4 = 8193 is
        // refused.
        if ((end == std::string::npos && p.bytes.size() > kMaxHead) || (end != std::string::npos && end + 4 > kMaxHead)) {
            refuse(p, 431, "the request's head is larger than " + std::to_string(kMaxHead / 1024) + " KiB");
            return false;
        }
        if (lines > kMaxHeaders) {
            refuse(p, 431, "the request has more than " + std::to_string(kMaxHeaders) + " header lines");
            return false;
        }
        if (end == std::string::npos) return incomplete();
        p.headLength = end + 4;

        std::size_t lineEnd = p.bytes.find("\r\n");
        std::string requestLine = p.bytes.substr(0, lineEnd);
        auto firstSpace = requestLine.find(' ');
        auto lastSpace = requestLine.rfind(' ');
        // The target is everything between the first and last space, and the protocol must begin
        // "HTTP/1."; so "GET /a b HTTP/1.1" yields the target "/a b".
        if (firstSpace == std::string::npos || lastSpace == firstSpace ||
            requestLine.compare(lastSpace + 1, 7, "HTTP/1.") != 0) {
            refuse(p, 400, "the request line is malformed");
            return false;
        }
        p.head.method = requestLine.substr(0, firstSpace);
        p.head.target = requestLine.substr(firstSpace + 1, lastSpace - firstSpace - 1);
        p.head.path = p.head.target.substr(0, p.head.target.find('?'));
        std::size_t at = lineEnd + 2;
        // Each header line runs to the next CRLF. The last one ends exactly at end, where the
        // blank-line marker begins.
        while (at < end) {
            std::size_t next = p.bytes.find("\r\n", at);
            std::string line = p.bytes.substr(at, next - at);
            at = next + 2;
            auto colon = line.find(':');
            if (colon == std::string::npos || colon == 0) {
                refuse(p, 400, "a header line is malformed");
                return false;
            }
            std::string name = lower(line.substr(0, colon));
            std::string value = trimmed(line.substr(colon + 1));
            // A repeated header is joined onto the first value with ", ", except for the three
            // names checked below.
            auto [it, fresh] = p.head.headers.emplace(name, value);
            if (!fresh) {
                // Two lengths, or two hosts, could be read two ways: neither is taken.
                if (name == "content-length" || name == "host" || name == "transfer-encoding") {
                    refuse(p, 400, "the header " + name + " is given twice");
                    return false;
                }
                it->second += ", " + value;
            }
        }
        // Any Transfer-Encoding is refused, even one given alone, so a body is only ever framed by
        // Content-Length.
        if (p.head.headers.count("transfer-encoding")) {
            refuse(p, 411, "a body must come with a Content-Length (chunked bodies are refused)");
            return false;
        }
        std::string length = p.head.header("content-length");
        if (!length.empty()) {
            std::size_t value = 0;
            auto [ptr, ec] = std::from_chars(length.data(), length.data() + length.size(), value);
            // An out-of-range number is judged too large before the syntax check. "20000" gives
            // 413, "12x" gives 400 because characters remain, and "-5" gives 400 because it does
            // not parse as unsigned.
            if (ec == std::errc::result_out_of_range || (ec == std::errc() && value > kMaxBody)) {
                refuse(p, 413, "the request body is larger than " + std::to_string(kMaxBody / 1024) + " KiB");
                return false;
            }
            if (ec != std::errc() || ptr != length.data() + length.size()) {
                refuse(p, 400, "the Content-Length is not a number");
                return false;
            }
            p.bodyLength = value;
        }
    }
    // Waits for the head and the whole declared body. Bytes after them are dropped by the resize,
    // since each connection carries exactly one request.
    if (p.bytes.size() < p.headLength + p.bodyLength) return incomplete();
    p.bytes.resize(p.headLength + p.bodyLength);

    // Admission sees only the head, and a refusal is answered at the door like any broken limit.
    if (callbacks_.admit) {
        if (auto refusal = callbacks_.admit(p.head)) {
            refuse(p, refusal->status, refusal->message);
            return false;
        }
    }
    // The descriptor leaves the Pending before a callback takes it, so run's sweep removes the
    // entry without closing the socket.
    int fd = p.fd;
    p.fd = -1;
    if (callbacks_.isStream && callbacks_.isStream(p.head)) {
        if (callbacks_.log) callbacks_.log(p.head.method + " " + p.head.target.substr(0, 200) + " stream");
        callbacks_.stream(fd);
    } else {
        callbacks_.dispatch(fd, std::move(p.bytes));
    }
    return false;
}

void RequestGate::run() {
    std::deque<Pending> pending;
    while (!stopping_) {
        auto now = Clock::now();
        // Expired connections are answered 408 first. Then every entry whose fd is -1 (refused,
        // closed or handed on) is removed, so the pollfd list built below lines up with pending
        // from index 2.
        for (auto& p : pending)
            if (p.fd >= 0 && now >= p.deadline)
                refuse(p, 408, "the request did not arrive within " + std::to_string(kHeadSeconds) + " seconds");
        pending.erase(std::remove_if(pending.begin(), pending.end(), [](const Pending& p) { return p.fd < 0; }),
                      pending.end());

        std::vector<pollfd> fds{{wakeRead_, POLLIN, 0}, {listenFd_, POLLIN, 0}};
        for (auto& p : pending) fds.push_back({p.fd, POLLIN, 0});
        // poll waits at most one second, or until just past the nearest deadline. The +1 ms rounds
        // up so that a deadline has passed when poll returns; a deadline already past gives 0.
        int timeout = 1000;
        for (auto& p : pending) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(p.deadline - now).count() + 1;
            timeout = static_cast<int>(std::clamp<long long>(left, 0, timeout));
        }
        int ready = ::poll(fds.data(), fds.size(), timeout);
        if (ready < 0) {
            if (errno == EINTR) continue;
            break;
        }
        // The pipe's bytes carry nothing. They are drained so the pipe does not stay readable and
        // spin poll.
        if (fds[0].revents) {
            char drain[64];
            while (::read(wakeRead_, drain, sizeof drain) > 0) {}
        }
        // fds[i] belongs to pending[i - 2]. Entries that readMore finishes keep their place until
        // the next sweep, so the indices hold throughout this loop.
        for (std::size_t i = 2; i < fds.size(); ++i) {
            if (!fds[i].revents) continue;
            Pending& p = pending[i - 2];
            readMore(p);
        }
        // Accepts until accept4 fails, typically with EAGAIN, since one readiness may stand for
        // several waiting connections.
        if (fds[1].revents) {
            for (;;) {
                int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                if (fd < 0) break;
                pending.erase(std::remove_if(pending.begin(), pending.end(), [](const Pending& p) { return p.fd < 0; }),
                              pending.end());
                // When full, the longest-waiting connection is closed without an answer to make
                // room.
                if (pending.size() >= kMaxPending) {
                    ::close(pending.front().fd);
                    pending.pop_front();
                }
                Pending p;
                p.fd = fd;
                p.deadline = Clock::now() + std::chrono::seconds(kHeadSeconds);
                pending.push_back(std::move(p));
                // A request often arrives with its connection: it need not wait a turn.
                readMore(pending.back());
            }
        }
    }
    // Connections still being read at stop are closed without an answer.
    for (auto& p : pending)
        if (p.fd >= 0) ::close(p.fd);
}

} // namespace sim
