#include "platform/foundation/AppContext.h"

#include "platform/foundation/NotificationCenter.h"

namespace platform {

namespace {
AppContext*& currentSlot() {
    static AppContext* current = nullptr;
    return current;
}
} // namespace

AppContext::AppContext(std::string name) : name_(std::move(name)), center_(std::make_unique<NotificationCenter>()) {}

AppContext::~AppContext() {
    // Attachments may still reach for the centre while they go.
    attachments_.clear();
    if (currentSlot() == this) currentSlot() = nullptr;
}

AppContext& AppContext::current() {
    if (currentSlot()) return *currentSlot();
    static AppContext process("process");
    return process;
}

AppContext::Scope::Scope(AppContext& context) : previous_(currentSlot()) { currentSlot() = &context; }

AppContext::Scope::~Scope() { currentSlot() = previous_; }

} // namespace platform
