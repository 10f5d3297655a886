#include "platform/foundation/AppContext.h"

#include "platform/foundation/DarwinNotifyCenter.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

namespace platform {

namespace {
AppContext*& currentSlot() {
    static AppContext* current = nullptr;
    return current;
}
} // namespace

AppContext::AppContext(std::string name) : name_(std::move(name)), center_(std::make_unique<NotificationCenter>()) {
    // Made first, so that they are still there when a context that lives to the
    // end of the process goes.
    RunLoop::main();
    DarwinNotifyCenter::shared();
}

AppContext::~AppContext() {
    // Attachments may still reach for the centre while they go.
    attachments_.clear();
    // Work and callbacks delivered to this app would run in a context that no longer exists.
    RunLoop::main().cancelAll(*this);
    DarwinNotifyCenter::shared().removeObservers(*this);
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
