#pragma once
// The page's update streams (server-sent events on /api/updates), served by one
// thread of their own so that open streams never hold the threads that answer
// requests. Each stream gets the device's generation whenever it changes and a
// comment now and then; a stream whose reader does not keep up, or that
// closes, is dropped (the browser opens it again). At most kMaxStreams are open
// at once; one more is answered 503.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace sim {

class UpdateStreams {
public:
    static constexpr std::size_t kMaxStreams = 64;

    UpdateStreams();
    ~UpdateStreams();
    UpdateStreams(const UpdateStreams&) = delete;
    UpdateStreams& operator=(const UpdateStreams&) = delete;

    // Takes a connection whose request for the stream has been read and
    // admitted; the answer's head and the current generation go out first.
    void add(int fd);
    // The device's generation changed.
    void publish(std::uint64_t generation);
    // Closes every stream and ends the thread.
    void stop();
    std::size_t count();

private:
    void run();
    void wake();

    std::mutex mutex_;
    std::vector<int> incoming_;
    std::vector<int> streams_;
    std::uint64_t generation_ = 0;
    bool stopping_ = false;
    int wakeRead_ = -1, wakeWrite_ = -1;
    std::thread thread_;
};

} // namespace sim
