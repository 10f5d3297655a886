#include "platform/uikit/PopoverController.h"

#include "platform/foundation/AppContext.h"

#include <algorithm>

namespace platform {

namespace {

constexpr const char* kInitSelector = "initWithContentViewController:";

// What holds the shown popovers of one app.
struct ShownPopovers {
    std::vector<std::shared_ptr<PopoverController>> list;
};

} // namespace

const runtime::Class& PopoverController::registerClass() {
    static runtime::Class& cls = [] () -> runtime::Class& {
        auto& c = runtime::Class::define("UIPopoverController", "NSObject");
        c.setMethod(kInitSelector, reinterpret_cast<runtime::IMP>(&PopoverController::initImplementation));
        return c;
    }();
    return cls;
}

[[maybe_unused]] const runtime::Class& kPopoverClassAtLoad = PopoverController::registerClass();

const runtime::Class& PopoverController::objectClass() const { return registerClass(); }

std::shared_ptr<PopoverController> PopoverController::create(std::shared_ptr<ViewController> content) {
    auto allocated = std::make_shared<PopoverController>(AllocToken{});
    auto imp = allocated->method<InitIMP>(kInitSelector);
    if (!imp) return nullptr;
    return imp(allocated.get(), kInitSelector, std::move(content));
}

std::shared_ptr<PopoverController> PopoverController::initImplementation(PopoverController* self, const char*,
                                                                         std::shared_ptr<ViewController> content) {
    // The platform refuses a popover without content.
    if (!self || !content) return nullptr;
    self->content_ = std::move(content);
    return self->sharedAs<PopoverController>();
}

void PopoverController::presentPopoverFromRect(const Rect& rect, bool animated) {
    if (shownIn_ || !content_) return;
    auto self = sharedAs<PopoverController>();
    if (!self) return;
    AppContext& app = AppContext::current();
    app.attachment<ShownPopovers>().list.push_back(self);
    shownIn_ = &app;
    anchor_ = rect;
    ViewController::sendViewWillAppear(*content_, animated);
    ViewController::sendViewDidAppear(*content_, animated);
}

void PopoverController::dismissPopoverAnimated(bool animated) {
    if (!shownIn_) return;
    auto keep = sharedAs<PopoverController>(); // leaving the app's list drops its hold
    auto content = content_;
    ViewController::sendViewWillDisappear(*content, animated);
    // The app's list lives as long as its context, and the context outlives
    // every popover it holds, so the pointer is good while the popover is shown.
    auto& list = shownIn_->attachment<ShownPopovers>().list;
    std::erase_if(list, [this](const auto& p) { return p.get() == this; });
    shownIn_ = nullptr;
    ViewController::sendViewDidDisappear(*content, animated);
}

std::vector<std::shared_ptr<PopoverController>> PopoverController::visiblePopovers() {
    return AppContext::current().attachment<ShownPopovers>().list;
}

} // namespace platform
