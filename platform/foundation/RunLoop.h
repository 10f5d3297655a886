#pragma once
// The main run loop with a virtual clock. Tests and scripts let time pass
// explicitly; the interactive simulator lets it follow the wall clock. Every task
// runs with the app context that was current when it was scheduled.

#include <cstdint>
#include <functional>
#include <map>
#include <utility>

namespace platform {

class AppContext;

class RunLoop {
public:
    using TaskId = std::uint64_t;

    static RunLoop& main();

    double now() const { return now_; }

    // Runs fn after delay seconds of simulated time (0: on the next turn of the loop).
    TaskId schedule(double delay, std::function<void()> fn);
    void cancel(TaskId id);
    bool isScheduled(TaskId id) const;
    // Drops every task of an app that is going away.
    void cancelAll(const AppContext& context);

    // Lets seconds of simulated time pass, running every task that falls due, in
    // order of due time and then of scheduling.
    void runFor(double seconds);
    // Runs what is due now, including what that work schedules for now.
    void runUntilIdle() { runFor(0); }
    std::size_t pendingCount() const { return tasks_.size(); }

    // Forgets every task and sets the clock back to zero.
    void reset();

private:
    struct Task {
        std::function<void()> fn;
        AppContext* context;
    };
    double now_ = 0;
    std::uint64_t nextId_ = 1;
    // Keyed by (due time, id) so equal times keep scheduling order.
    std::map<std::pair<double, TaskId>, Task> tasks_;
};

// A one-shot timer or delayed call owned by whoever asked for it: destroying it
// cancels the pending call, so nothing fires into a destroyed page.
class Timer {
public:
    Timer() = default;
    ~Timer() { cancel(); }
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    void start(double delay, std::function<void()> fn);
    void cancel();
    bool isPending() const;

private:
    RunLoop::TaskId id_ = 0;
};

} // namespace platform
