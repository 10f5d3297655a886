#include "platform/foundation/NotificationCenter.h"

#include "platform/foundation/AppContext.h"

#include <algorithm>

namespace platform {

NotificationCenter& NotificationCenter::defaultCenter() { return AppContext::current().notificationCenter(); }

void NotificationCenter::addObserver(const void* observer, const std::string& name, Callback callback,
                                     std::optional<Value> objectFilter) {
    entries_.push_back(Entry{nextId_++, observer, name, std::move(callback), std::move(objectFilter)});
}

void NotificationCenter::removeObserver(const void* observer, const std::string& name) {
    std::erase_if(entries_, [&](const Entry& e) { return e.observer == observer && e.name == name; });
}

void NotificationCenter::removeObserver(const void* observer) {
    std::erase_if(entries_, [&](const Entry& e) { return e.observer == observer; });
}

void NotificationCenter::postNotification(const std::string& name, const Value& object) {
    // Observers may come and go while a notification is delivered: deliver to those
    // registered at the post that are still registered when their turn comes.
    std::vector<std::uint64_t> ids;
    for (const auto& e : entries_)
        if (e.name == name && (!e.filter || *e.filter == object)) ids.push_back(e.id);
    Notification note{name, object};
    for (auto id : ids) {
        auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.id == id; });
        if (it == entries_.end()) continue;
        Callback callback = it->callback; // the entry may be erased by the call
        callback(note);
    }
}

std::size_t NotificationCenter::observerCount(const std::string& name) const {
    return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.name == name; }));
}

} // namespace platform
