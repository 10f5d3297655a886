#pragma once
// The door of the web server: one thread accepts every connection and reads
// each request's head and body itself, without blocking, before any thread
// that answers requests sees it. So idle sockets, slow senders and oversized
// requests never hold those threads, and the memory a request may take is
// bounded before it is spent: a head over kMaxHead bytes or kMaxHeaders lines
// gets 431, a body declared over kMaxBody gets 413, a body sent in chunks (or
// any other transfer coding) gets 411, and a request not complete within
// kHeadSeconds gets 408. At most kMaxPending connections wait at the door; the
// one that has waited longest makes room for a new one.
//
// A complete request goes to the stream callback when it asks for the update
// stream, else to the dispatch callback with the bytes read, after the admit
// callback has let it in. Each callback owns the descriptor it is given.

#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace sim {

class RequestGate {
public:
    static constexpr std::size_t kMaxHead = 8 * 1024;
    static constexpr std::size_t kMaxHeaders = 100;
    static constexpr std::size_t kMaxBody = 16 * 1024;
    static constexpr std::size_t kMaxPending = 512;
    static constexpr int kHeadSeconds = 5;

    // What the door reads of a request: the request line and the headers
    // (names in lower case).
    struct Head {
        std::string method, target, path;
        std::map<std::string, std::string> headers;
        std::string header(const std::string& lowerName) const;
    };
    struct Refusal {
        int status;
        std::string message;
    };
    struct Callbacks {
        std::function<std::optional<Refusal>(const Head&)> admit;
        std::function<bool(const Head&)> isStream;
        std::function<void(int fd)> stream;
        std::function<void(int fd, std::string bytes)> dispatch;
        // A request answered at the door ("GET /x 431"), for --verbose.
        std::function<void(const std::string& line)> log;
    };

    RequestGate(int listenFd, Callbacks callbacks);
    ~RequestGate();
    RequestGate(const RequestGate&) = delete;
    RequestGate& operator=(const RequestGate&) = delete;

    // Accepts and reads until stop(); the connections still waiting are closed.
    void run();
    // Safe from any thread.
    void stop();

    // A whole answer with a JSON error body, as the door and the server send it.
    static std::string errorAnswer(int status, const std::string& message);
    // Sends bytes without waiting long (a closed or stuck reader is given up).
    static void sendBriefly(int fd, const std::string& bytes);

private:
    struct Pending;
    // Reads what has arrived; false when the connection is done with here.
    bool readMore(Pending& pending);
    void refuse(Pending& pending, int status, const std::string& message);

    int listenFd_;
    Callbacks callbacks_;
    int wakeRead_ = -1, wakeWrite_ = -1;
    std::atomic<bool> stopping_{false};
};

} // namespace sim
