/*
 * Observers sit in a map ordered by id, so delivery follows registration order, and a multimap
 * from owner to ids serves removal by owner. A post records the name in the history and calls the
 * test watcher at once. For each entry with that name it then schedules a task on the main run
 * loop, with the entry's app context held in scope around the scheduling. The task carries only
 * the id and looks the entry up again when it runs, so an observer removed before then receives
 * nothing.
 */
#include "platform/foundation/DarwinNotifyCenter.h"

#include "platform/foundation/AppContext.h"
#include "platform/foundation/RunLoop.h"


namespace platform {

DarwinNotifyCenter& DarwinNotifyCenter::shared() {
    static DarwinNotifyCenter center;
    return center;
}

void DarwinNotifyCenter::addObserver(const std::string& name, PlainCallback callback) {
    if (!callback) return;
    // The lambda keeps its own copy of the name, so the pointer it hands the plain callback is
    // valid for the call; with no owner, only removal by app context drops it.
    addObserver(nullptr, name, [callback, name] { callback(name.c_str()); });
}

void DarwinNotifyCenter::addObserver(const void* owner, const std::string& name, std::function<void()> callback) {
    std::uint64_t id = nextId_++;
    // Ids only grow, so each new entry belongs at the end of the map and the end hint is always
    // right.
    entries_.emplace_hint(entries_.end(), id, Entry{owner, name, std::move(callback), &AppContext::current()});
    if (owner) byOwner_.emplace(owner, id);
}

void DarwinNotifyCenter::removeObserver(const void* owner) {
    if (!owner) return;
    auto [first, last] = byOwner_.equal_range(owner);
    for (auto it = first; it != last; ++it) entries_.erase(it->second);
    byOwner_.erase(first, last);
}

void DarwinNotifyCenter::removeObservers(const AppContext& context) {
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->second.context != &context) {
            ++it;
            continue;
        }
        if (const void* owner = it->second.owner) {
            auto [first, last] = byOwner_.equal_range(owner);
            // Only the index row for this entry's id goes; the owner's other registrations,
            // possibly under other contexts, stay indexed.
            for (auto o = first; o != last; ++o)
                if (o->second == it->first) {
                    byOwner_.erase(o);
                    break;
                }
        }
        // erase returns the next entry, which keeps the walk valid while removing.
        it = entries_.erase(it);
    }
}

void DarwinNotifyCenter::post(const std::string& name) {
    history_.push_back(name);
    if (postWatcher_) postWatcher_(name);
    for (const auto& [id, e] : entries_) {
        if (e.name != name) continue;
        AppContext::Scope scope(*e.context);
        // Capturing the id rather than a reference matters: the entry may be removed or the map
        // changed before the task runs.
        RunLoop::main().schedule(0, [this, id = id] {
            auto it = entries_.find(id);
            if (it == entries_.end()) return;
            // A copy, because the call may remove its own entry and destroy the stored function.
            auto callback = it->second.callback;
            callback();
        });
    }
}

void DarwinNotifyCenter::reset() {
    entries_.clear();
    byOwner_.clear();
    history_.clear();
    // nextId_ is not reset, so ids are never reused and tasks still queued for cleared entries
    // find nothing.
    postWatcher_ = nullptr;
}

} // namespace platform

extern "C" void notify_post(const char* name) {
    // A null name is ignored.
    if (name) platform::DarwinNotifyCenter::shared().post(name);
}
