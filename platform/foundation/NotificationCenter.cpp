/*
 * Each registration gets an id. entries_ holds the registration, byName_ keeps each name's ids in
 * registration order, and byObserver_ indexes ids by observer. Each entry stores the iterator to
 * its own node in the name's list, which stays valid as other nodes come and go. erase can
 * therefore unlink it directly. A post first gathers the matching ids, then delivers to each one
 * still registered, so callbacks may add or remove observers.
 */
#include "platform/foundation/NotificationCenter.h"

#include "platform/foundation/AppContext.h"

#include <vector>

namespace platform {

NotificationCenter& NotificationCenter::defaultCenter() { return AppContext::current().notificationCenter(); }

void NotificationCenter::addObserver(const void* observer, const std::string& name, Callback callback,
                                     std::optional<Value> objectFilter) {
    std::uint64_t id = nextId_++;
    // operator[] creates the list on a name's first registration.
    auto& ids = byName_[name];
    ids.push_back(id);
    // std::prev(ids.end()) is the node just pushed, stored so erase needs no search.
    entries_.emplace(id, Entry{observer, name, std::move(callback), std::move(objectFilter), std::prev(ids.end())});
    byObserver_.emplace(observer, id);
}

void NotificationCenter::erase(std::unordered_map<std::uint64_t, Entry>::iterator entry) {
    auto names = byName_.find(entry->second.name);
    names->second.erase(entry->second.inName);
    // An emptied list is dropped, so observerCount finds no stale name and returns 0.
    if (names->second.empty()) byName_.erase(names);
    entries_.erase(entry);
}

void NotificationCenter::removeObserver(const void* observer, const std::string& name) {
    auto [first, last] = byObserver_.equal_range(observer);
    for (auto it = first; it != last;) {
        auto entry = entries_.find(it->second);
        if (entry->second.name != name) {
            ++it;
            continue;
        }
        erase(entry);
        // Erasing one element leaves the other iterators valid, and erase returns the next one, so
        // the walk continues to last.
        it = byObserver_.erase(it);
    }
}

void NotificationCenter::removeObserver(const void* observer) {
    auto [first, last] = byObserver_.equal_range(observer);
    for (auto it = first; it != last; ++it) erase(entries_.find(it->second));
    byObserver_.erase(first, last);
}

void NotificationCenter::postNotification(const std::string& name, const Value& object) {
    // Observers may come and go while a notification is delivered: deliver to those
    // registered at the post that are still registered when their turn comes.
    auto names = byName_.find(name);
    if (names == byName_.end()) return;
    std::vector<std::uint64_t> ids;
    for (auto id : names->second) {
        const Entry& e = entries_.at(id);
        // The filter is compared with the posted object when the post is made, not at delivery.
        if (!e.filter || *e.filter == object) ids.push_back(id);
    }
    Notification note{name, object};
    for (auto id : ids) {
        auto it = entries_.find(id);
        // An observer removed by an earlier callback is skipped; one added during delivery is not
        // in ids, so it waits for the next post.
        if (it == entries_.end()) continue;
        Callback callback = it->second.callback; // the entry may be erased by the call
        callback(note);
    }
}

std::size_t NotificationCenter::observerCount(const std::string& name) const {
    auto names = byName_.find(name);
    // Counts registrations, not distinct observers, and ignores filters.
    return names == byName_.end() ? 0 : names->second.size();
}

} // namespace platform
