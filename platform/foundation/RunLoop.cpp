/*
 * Holds one virtual clock and a map of tasks keyed by due time and id. schedule stamps each task
 * with the current app context. runFor takes due tasks from the front one at a time and runs each
 * inside its own context. Timer wraps one task id so that its owner can cancel it. The clock moves
 * only inside runFor.
 */
#include "platform/foundation/RunLoop.h"

#include "platform/foundation/AppContext.h"

#include <algorithm>

namespace platform {

RunLoop& RunLoop::main() {
    static RunLoop loop;
    return loop;
}

RunLoop::TaskId RunLoop::schedule(double delay, std::function<void()> fn) {
    // Written as !(delay > 0) so that NaN and negative delays also become 0, which makes such
    // tasks due now rather than in the past.
    if (!(delay > 0)) delay = 0;
    TaskId id = nextId_++;
    tasks_.emplace(std::make_pair(now_ + delay, id), Task{std::move(fn), &AppContext::current()});
    return id;
}

// The map is ordered by time and not by id, so the search is linear; an id that is unknown or has
// already run is ignored.
void RunLoop::cancel(TaskId id) {
    for (auto it = tasks_.begin(); it != tasks_.end(); ++it)
        if (it->first.second == id) {
            tasks_.erase(it);
            return;
        }
}

void RunLoop::cancelAll(const AppContext& context) {
    std::erase_if(tasks_, [&](const auto& entry) { return entry.second.context == &context; });
}

bool RunLoop::isScheduled(TaskId id) const {
    for (const auto& [key, task] : tasks_)
        if (key.second == id) return true;
    return false;
}

void RunLoop::runFor(double seconds) {
    // Times are sums of decimal fractions, which binary rounds: ten waits of 0.1 s
    // end a hair before a timer set for 1 s, and it must fire all the same.
    constexpr double kTolerance = 1e-9;
    double end = now_ + (seconds > 0 ? seconds : 0);
    // begin() is read again on each turn, so a task that a running task schedules within the
    // window still runs in this same call.
    while (!tasks_.empty() && tasks_.begin()->first.first <= end + kTolerance) {
        // The task leaves the map before it runs, so it can cancel or schedule others without
        // invalidating an iterator.
        auto node = tasks_.extract(tasks_.begin());
        if (node.key().first > now_) now_ = node.key().first;
        Task task = std::move(node.mapped());
        AppContext::Scope scope(*task.context);
        task.fn();
    }
    now_ = std::max(now_, end);
}

void RunLoop::reset() {
    tasks_.clear();
    now_ = 0;
}

void Timer::start(double delay, std::function<void()> fn) {
    cancel();
    id_ = RunLoop::main().schedule(delay, [this, fn = std::move(fn)] {
        // id_ is cleared before fn runs, so fn may start this timer again and isPending reads
        // false during the call.
        id_ = 0;
        fn();
    });
}

void Timer::cancel() {
    if (id_) RunLoop::main().cancel(id_);
    id_ = 0;
}

bool Timer::isPending() const { return id_ != 0 && RunLoop::main().isScheduled(id_); }

} // namespace platform
