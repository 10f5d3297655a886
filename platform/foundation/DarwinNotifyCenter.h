#pragma once
// The system-wide (Darwin) notification centre: names without payload that cross
// processes. Delivery happens on the main run loop, never inside the post, with
// the observing app's context current. Registering and removing an observer by
// owner cost the same however many others there are.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform {

class AppContext;

class DarwinNotifyCenter {
public:
    // A plain callback, as the platform's C interface takes it.
    using PlainCallback = void (*)(const char* name);

    static DarwinNotifyCenter& shared();

    // Observers registered with a plain callback live as long as the process.
    void addObserver(const std::string& name, PlainCallback callback);
    // Observers with an owner can be removed by owner (companions of the simulator).
    void addObserver(const void* owner, const std::string& name, std::function<void()> callback);
    void removeObserver(const void* owner);
    // Drops every observer registered by an app that is going away, plain ones too.
    void removeObservers(const AppContext& context);

    void post(const std::string& name);

    // For tests only: called inside every post, before the post returns, so that
    // a test can look at what the poster had done by then (delivery to
    // observers comes later, from the run loop, when every write is over).
    using PostWatcher = std::function<void(const std::string& name)>;
    void setPostWatcher(PostWatcher watcher) { postWatcher_ = std::move(watcher); }

    // Every name posted since the device started, in order.
    const std::vector<std::string>& history() const { return history_; }

    void reset();

private:
    struct Entry {
        const void* owner;
        std::string name;
        std::function<void()> callback;
        AppContext* context;
    };
    std::map<std::uint64_t, Entry> entries_; // by id: registration order
    std::unordered_multimap<const void*, std::uint64_t> byOwner_;
    std::vector<std::string> history_;
    PostWatcher postWatcher_;
    std::uint64_t nextId_ = 1;
};

} // namespace platform

extern "C" void notify_post(const char* name);
