#pragma once
// The in-process notification centre: a name and an optional object, delivered
// synchronously to every observer in registration order.

#include "platform/foundation/Value.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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
        std::uint64_t id;
        const void* observer;
        std::string name;
        Callback callback;
        std::optional<Value> filter;
    };
    std::vector<Entry> entries_;
    std::uint64_t nextId_ = 1;
};

} // namespace platform
