#pragma once
// The in-process notification centre: a name and an optional object, delivered
// synchronously to every observer in registration order. Registering and removing
// an observer cost the same however many others there are; a post costs the
// observers of its name.

#include "platform/foundation/Value.h"

#include <cstdint>
#include <functional>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>

namespace platform {

struct Notification {
    std::string name;
    Value object;
};

class NotificationCenter {
public:
    using Callback = std::function<void(const Notification&)>;

    // The current app's default centre.
    static NotificationCenter& defaultCenter();

    // With an object filter only notifications whose object equals it are delivered.
    void addObserver(const void* observer, const std::string& name, Callback callback,
                     std::optional<Value> objectFilter = std::nullopt);
    void removeObserver(const void* observer, const std::string& name);
    void removeObserver(const void* observer);
    void postNotification(const std::string& name, const Value& object = Value());

    std::size_t observerCount(const std::string& name) const;

private:
    struct Entry {
        const void* observer;
        std::string name;
        Callback callback;
        std::optional<Value> filter;
        std::list<std::uint64_t>::iterator inName; // its place in byName_[name]
    };
    void erase(std::unordered_map<std::uint64_t, Entry>::iterator entry);

    std::unordered_map<std::uint64_t, Entry> entries_;
    // The registrations of each name in registration order, and of each observer.
    std::unordered_map<std::string, std::list<std::uint64_t>> byName_;
    std::unordered_multimap<const void*, std::uint64_t> byObserver_;
    std::uint64_t nextId_ = 1;
};

} // namespace platform
