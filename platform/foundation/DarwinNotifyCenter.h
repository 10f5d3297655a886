#pragma once
// The system-wide (Darwin) notification centre: names without payload that cross
// processes. Delivery happens on the main run loop, never inside the post, with
// the observing app's context current.

#include <cstdint>
#include <functional>
#include <string>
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

    // Every name posted since the device started, in order.
    const std::vector<std::string>& history() const { return history_; }

    void reset();

private:
    struct Entry {
        std::uint64_t id;
        const void* owner;
        std::string name;
        std::function<void()> callback;
        AppContext* context;
    };
    std::vector<Entry> entries_;
    std::vector<std::string> history_;
    std::uint64_t nextId_ = 1;
};

} // namespace platform

extern "C" void notify_post(const char* name);
