/*
 * Keeps a stack of pages in which only the top one is shown, and sends appearance calls to pages
 * around each change of the top. Each page on the stack points back to this controller through
 * navigation_. That pointer is set when the page enters and cleared when it leaves or when the
 * controller is destroyed. Pages are framed to pageSize, which is the screen for the current
 * status bar orientation less the status and navigation bars.
 */
#include "platform/uikit/NavigationController.h"

#include "platform/uikit/Application.h"

namespace platform {

NavigationController::NavigationController(std::shared_ptr<ViewController> root) {
    // A null root leaves the stack empty.
    if (root) {
        root->navigation_ = this;
        stack_.push_back(std::move(root));
    }
}

NavigationController::~NavigationController() {
    // Clears the back pointers so that pages outliving the controller no longer point at it.
    for (auto& c : stack_) c->navigation_ = nullptr;
}

const runtime::Class& NavigationController::objectClass() const {
    return runtime::Class::define("UINavigationController", "UIViewController");
}

void NavigationController::pushViewController(std::shared_ptr<ViewController> controller, bool animated) {
    if (!controller) return;
    auto previous = topViewController();
    if (previous) {
        sendViewWillDisappear(*previous, animated);
        sendViewDidDisappear(*previous, animated);
    }
    controller->navigation_ = this;
    stack_.push_back(controller);
    controller->placeView(Rect{0, 0, pageSize().width, pageSize().height});
    sendViewWillAppear(*controller, animated);
    sendViewDidAppear(*controller, animated);
}

std::shared_ptr<ViewController> NavigationController::popViewControllerAnimated(bool animated) {
    // The root is never popped; with one page or none, the call answers null and sends nothing.
    if (stack_.size() <= 1) return nullptr;
    auto top = stack_.back();
    sendViewWillDisappear(*top, animated);
    stack_.pop_back();
    top->navigation_ = nullptr;
    sendViewDidDisappear(*top, animated);
    if (auto now = topViewController()) {
        // The page shown again may have been left in another orientation.
        now->placeView(Rect{0, 0, pageSize().width, pageSize().height});
        sendViewWillAppear(*now, animated);
        sendViewDidAppear(*now, animated);
    }
    return top;
}

Size NavigationController::pageSize() const {
    Size screen = Screen::sizeFor(Application::shared().statusBarOrientation());
    return {screen.width, screen.height - Screen::kStatusBarHeight - Screen::kNavigationBarHeight};
}

void NavigationController::layoutPages() {
    if (auto top = topViewController()) top->placeView(Rect{0, 0, pageSize().width, pageSize().height});
}

// Each pop sends the full disappear and appear calls, so every page in between briefly appears
// again on the way down.
void NavigationController::popToRootViewControllerAnimated(bool animated) {
    while (stack_.size() > 1) popViewControllerAnimated(animated);
}

// The container's own appearance calls are passed on to the top page only.
void NavigationController::viewWillAppear(bool animated) {
    if (auto top = topViewController()) sendViewWillAppear(*top, animated);
}
void NavigationController::viewDidAppear(bool animated) {
    if (auto top = topViewController()) sendViewDidAppear(*top, animated);
}
void NavigationController::viewWillDisappear(bool animated) {
    if (auto top = topViewController()) sendViewWillDisappear(*top, animated);
}
void NavigationController::viewDidDisappear(bool animated) {
    if (auto top = topViewController()) sendViewDidDisappear(*top, animated);
}

} // namespace platform
