#include "platform/foundation/DarwinNotifyCenter.h"

#include "platform/foundation/AppContext.h"
#include "platform/foundation/RunLoop.h"

#include <algorithm>

namespace platform {

DarwinNotifyCenter& DarwinNotifyCenter::shared() {
    static DarwinNotifyCenter center;
    return center;
}

void DarwinNotifyCenter::addObserver(const std::string& name, PlainCallback callback) {
    if (!callback) return;
    addObserver(nullptr, name, [callback, name] { callback(name.c_str()); });
}

void DarwinNotifyCenter::addObserver(const void* owner, const std::string& name, std::function<void()> callback) {
    entries_.push_back(Entry{nextId_++, owner, name, std::move(callback), &AppContext::current()});
}

void DarwinNotifyCenter::removeObserver(const void* owner) {
    if (!owner) return;
    std::erase_if(entries_, [&](const Entry& e) { return e.owner == owner; });
}

void DarwinNotifyCenter::removeObservers(const AppContext& context) {
    std::erase_if(entries_, [&](const Entry& e) { return e.context == &context; });
}

void DarwinNotifyCenter::post(const std::string& name) {
    history_.push_back(name);
    for (const auto& e : entries_) {
        if (e.name != name) continue;
        std::uint64_t id = e.id;
        AppContext::Scope scope(*e.context);
        RunLoop::main().schedule(0, [this, id] {
            auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& x) { return x.id == id; });
            if (it == entries_.end()) return;
            auto callback = it->callback;
            callback();
        });
    }
}

void DarwinNotifyCenter::reset() {
    entries_.clear();
    history_.clear();
}

} // namespace platform

extern "C" void notify_post(const char* name) {
    if (name) platform::DarwinNotifyCenter::shared().post(name);
}
