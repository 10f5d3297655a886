#pragma once
// The popover controller: shows a page in a bubble over the current app. It is
// made the platform's way, allocated and then initialised with its content
// through the method table of "UIPopoverController", so a library injected into
// the app may refuse a popover by answering nothing in place of it.

#include "platform/uikit/ViewController.h"

#include <memory>
#include <vector>

namespace platform {

class AppContext;

class PopoverController : public runtime::Object {
public:
    // initWithContentViewController: (through the method table). Null when the
    // initialisation gave nothing.
    static std::shared_ptr<PopoverController> create(std::shared_ptr<ViewController> content);

    using InitIMP = std::shared_ptr<PopoverController> (*)(PopoverController* self, const char* selector,
                                                           std::shared_ptr<ViewController> content);

    const runtime::Class& objectClass() const override;
    static const runtime::Class& registerClass();

    const std::shared_ptr<ViewController>& contentViewController() const { return content_; }

    // Shows the bubble over the current app, pointing at the rectangle (screen
    // points). The app holds the popover while it is shown.
    void presentPopoverFromRect(const Rect& rect, bool animated);
    void dismissPopoverAnimated(bool animated);
    bool isPopoverVisible() const { return shownIn_ != nullptr; }
    const Rect& anchor() const { return anchor_; }

    // The popovers shown over the current app, oldest first.
    static std::vector<std::shared_ptr<PopoverController>> visiblePopovers();

    // Only create() makes popovers; public for make_shared.
    struct AllocToken {};
    explicit PopoverController(AllocToken) {}

private:
    static std::shared_ptr<PopoverController> initImplementation(PopoverController* self, const char* selector,
                                                                 std::shared_ptr<ViewController> content);

    std::shared_ptr<ViewController> content_;
    AppContext* shownIn_ = nullptr;
    Rect anchor_;
};

} // namespace platform
