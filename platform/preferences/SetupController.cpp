/*
 * Implements the modal setup host and the Settings app's root navigation controller, each
 * registered as a runtime class under its superclass chain. The host takes its page only onto an
 * empty stack, refreshes its bar's top item from the current top page on each access, and
 * dismisses itself on the bar's left button. The root controller builds a first list page when
 * none is given and sizes it to the detail pane for the current status bar orientation.
 */
#include "platform/preferences/SetupController.h"

#include "platform/preferences/RootController.h"
#include "platform/preferences/ListController.h"
#include "platform/uikit/Application.h"

namespace platform {

SetupController::SetupController() = default;

const runtime::Class& SetupController::registerClass() {
    // Defined once, on the first call; asking RootController for its class first makes sure the
    // parent chain exists.
    static runtime::Class& cls = runtime::Class::define("PSSetupController", RootController::registerClass().name());
    return cls;
}

const runtime::Class& SetupController::objectClass() const { return registerClass(); }

void SetupController::setHostedController(std::shared_ptr<ViewController> controller) {
    // A null page, or a host whose stack already holds pages, is left as it is, so a second call
    // never replaces or covers the first hosted page.
    if (!controller || !viewControllers().empty()) return;
    pushViewController(std::move(controller), false);
}

std::shared_ptr<ViewController> SetupController::hostedController() const {
    // The hosted page is the bottom of the stack, so pages pushed over it later do not change the
    // answer.
    return viewControllers().empty() ? nullptr : viewControllers().front();
}

Rect SetupController::formSheetFrame() {
    // Example: upright the screen is 448 + 320 = 768 wide, so x = (768 − 540) / 2 = 114; on its
    // side 704 + 320 = 1024 gives x = 242.
    Size screen = Screen::sizeFor(Application::shared().statusBarOrientation());
    return {(screen.width - kFormSheetSize.width) / 2, (screen.height - kFormSheetSize.height) / 2, kFormSheetSize.width,
            kFormSheetSize.height};
}

NavigationBar& SetupController::navigationBar() {
    auto top = topViewController();
    // Set on every access so the bar follows pushes and pops; with an empty stack the bar has no
    // top item.
    bar_.setTopItem(top ? &top->navigationItem() : nullptr);
    return bar_;
}

void SetupController::navigationBar(NavigationBar&, int buttonClicked) {
    // Any other index does nothing here, leaving the pressed item's own action to handle it.
    if (buttonClicked == 0) dismissViewControllerAnimated(true);
}

// ---- The Settings app's root

RootController::RootController() : RootController([] {
    // The lambda lets the default page get its title before it reaches the delegating constructor.
    auto list = std::make_shared<ListController>();
    list->navigationItem().title = "Settings";
    return list;
}()) {}

RootController::RootController(std::shared_ptr<ListController> firstPage) : NavigationController(firstPage) {
    // The page is sized only after the base controller has taken it; a null page is skipped.
    if (firstPage) firstPage->initForContentSize(contentSize());
}

const runtime::Class& RootController::registerClass() {
    // Runs once: the view controller classes come first, so each define finds its superclass
    // already defined.
    static runtime::Class& cls = [] () -> runtime::Class& {
        ViewController::registerClass();
        runtime::Class::define("UINavigationController", "UIViewController");
        return runtime::Class::define("PSRootController", "UINavigationController");
    }();
    return cls;
}

const runtime::Class& RootController::objectClass() const { return registerClass(); }

Size RootController::contentSize() {
    Size screen = Screen::sizeFor(Application::shared().statusBarOrientation());
    // Example: upright, 768 − 320 = 448 wide; the height loses the status bar and the navigation
    // bar.
    return {screen.width - kListColumnWidth, screen.height - Screen::kStatusBarHeight - Screen::kNavigationBarHeight};
}

RootController* RootController::shared() {
    // Null when the app's root controller is missing or of another class.
    return dynamic_cast<RootController*>(Application::shared().rootViewController().get());
}

} // namespace platform
