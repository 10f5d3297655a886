/*
 * Serves server-sent-event streams on one thread that the constructor starts. add, publish and
 * stop change shared state under mutex_ and write to a wake pipe. Each turn, run takes new
 * connections and sends them the response head with the current generation. It then sends a
 * changed generation, or a keep-alive comment, to the open ones and polls until a wake, a reader's
 * hang-up or the keep-alive timeout. streams_ is only a copy of run's own list, kept for count.
 */
#include "sim/web/UpdateStreams.h"

#include "sim/web/RequestGate.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace sim {

namespace {

constexpr const char* kHead =
    "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-store\r\n"
    "X-Content-Type-Options: nosniff\r\nConnection: close\r\n\r\n";
// Built the gate's way, so that its length always matches its body; the page
// may try again shortly.
const std::string& busyAnswer() {
    // The Retry-After line is inserted right after the status line, so the body and its
    // Content-Length stay as built.
    static const std::string answer = [] {
        std::string built = RequestGate::errorAnswer(503, "too many update streams are open (64)");
        return built.insert(built.find("\r\n") + 2, "Retry-After: 5\r\n");
    }();
    return answer;
}
// A comment keeps the connection from looking dead to proxies and the browser.
constexpr int kKeepAliveMilliseconds = 15000;

// All or nothing, without waiting: a reader this far behind is dropped.
bool sendWhole(int fd, const std::string& bytes) {
    // A short write counts as failure. The caller then closes the stream, since a partly sent
    // event cannot be completed later.
    ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    return n == static_cast<ssize_t>(bytes.size());
}

} // namespace

UpdateStreams::UpdateStreams() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        wakeRead_ = fds[0];
        wakeWrite_ = fds[1];
    }
    thread_ = std::thread([this] { run(); });
}

UpdateStreams::~UpdateStreams() {
    stop();
    if (thread_.joinable()) thread_.join();
    ::close(wakeRead_);
    ::close(wakeWrite_);
}

void UpdateStreams::wake() {
    char c = 1;
    [[maybe_unused]] ssize_t n = ::write(wakeWrite_, &c, 1);
}

void UpdateStreams::add(int fd) {
    {
        std::lock_guard lock(mutex_);
        // Connections not yet taken by run count against the limit too: with 60 open and 4
        // incoming, one more is answered 503.
        if (!stopping_ && streams_.size() + incoming_.size() < kMaxStreams) {
            incoming_.push_back(fd);
            fd = -1;
        }
    }
    if (fd >= 0) {
        sendWhole(fd, busyAnswer());
        ::close(fd);
        return;
    }
    wake();
}

void UpdateStreams::publish(std::uint64_t generation) {
    {
        std::lock_guard lock(mutex_);
        // Publishing the generation already held does not wake the thread.
        if (generation == generation_) return;
        generation_ = generation;
    }
    wake();
}

void UpdateStreams::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake();
}

std::size_t UpdateStreams::count() {
    std::lock_guard lock(mutex_);
    return streams_.size() + incoming_.size();
}

void UpdateStreams::run() {
    std::vector<int> open;
    std::uint64_t sent = 0;
    auto lastWrite = std::chrono::steady_clock::now();
    for (;;) {
        std::vector<int> fresh;
        std::uint64_t generation;
        {
            std::lock_guard lock(mutex_);
            // Connections still in incoming_ when stopping_ is seen are closed in the cleanup
            // after the loop.
            if (stopping_) break;
            fresh.swap(incoming_);
            generation = generation_;
        }
        const std::string event = "data: " + std::to_string(generation) + "\n\n";
        for (int fd : fresh) {
            // A new stream gets the head and the current generation in one send, the same event
            // that open streams may get this turn.
            if (sendWhole(fd, kHead + event)) open.push_back(fd);
            else ::close(fd);
        }
        auto now = std::chrono::steady_clock::now();
        // A keep-alive comment goes out only after 15 s without a write. A changed generation
        // takes its place and resets the timer too.
        bool keepAlive = now - lastWrite >= std::chrono::milliseconds(kKeepAliveMilliseconds);
        if (generation != sent || keepAlive) {
            const std::string message = generation != sent ? event : std::string(": still here\n\n");
            std::vector<int> kept;
            for (int fd : open) {
                if (sendWhole(fd, message)) kept.push_back(fd);
                else ::close(fd);
            }
            open.swap(kept);
            sent = generation;
            lastWrite = now;
        }
        {
            std::lock_guard lock(mutex_);
            streams_ = open;
        }

        std::vector<pollfd> fds{{wakeRead_, POLLIN, 0}};
        for (int fd : open) fds.push_back({fd, POLLIN, 0});
        // poll wakes on the pipe, on a reader's hang-up or bytes, or after 15 s for the
        // keep-alive. A failure other than EINTR ends the thread.
        int ready = ::poll(fds.data(), fds.size(), kKeepAliveMilliseconds);
        if (ready < 0 && errno != EINTR) break;
        if (fds[0].revents) {
            char drain[64];
            while (::read(wakeRead_, drain, sizeof drain) > 0) {}
        }
        // A stream's reader sends nothing after its request: anything readable
        // is its end (or bytes nobody asked for), and the stream goes.
        std::vector<int> kept;
        for (std::size_t i = 1; i < fds.size(); ++i) {
            if (fds[i].revents) ::close(fds[i].fd);
            else kept.push_back(fds[i].fd);
        }
        open.swap(kept);
    }
    // After the loop, every descriptor still held is closed and both lists emptied, so count
    // returns 0 from then on.
    for (int fd : open) ::close(fd);
    std::lock_guard lock(mutex_);
    for (int fd : incoming_) ::close(fd);
    incoming_.clear();
    streams_.clear();
}

} // namespace sim
