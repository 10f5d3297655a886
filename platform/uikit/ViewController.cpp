/*
 * View controllers whose presentation and did-appear calls go through the runtime class
 * "UIViewController". Its method table is filled once with the static implementations, and the
 * public methods look up the current entry on every call, so a replaced entry takes effect. Modal
 * presentation links two pages: the presenter owns the presented page through a shared pointer,
 * and the presented page keeps a plain back pointer. Dismissal first closes whatever the closing
 * page presents, then sends will-disappear, unlinks the pages and sends did-disappear, keeping the
 * pages alive across calls that may release them.
 */
#include "platform/uikit/ViewController.h"

#include "platform/uikit/Application.h"
#include "platform/uikit/NavigationController.h"

namespace platform {

namespace {
// The same strings register and look up the entries, so they must match.
constexpr const char* kPresentSelector = "presentViewController:animated:completion:";
constexpr const char* kViewDidAppearSelector = "viewDidAppear:";
} // namespace

const runtime::Class& ViewController::registerClass() {
    static runtime::Class& cls = [] () -> runtime::Class& {
        auto& c = runtime::Class::define("UIViewController", "NSObject");
        // Stored as the runtime's generic IMP and cast back through method<PresentIMP>, so the
        // signatures must match the header's typedefs.
        c.setMethod(kPresentSelector, reinterpret_cast<runtime::IMP>(&ViewController::presentImplementation));
        c.setMethod(kViewDidAppearSelector, reinterpret_cast<runtime::IMP>(&ViewController::viewDidAppearImplementation));
        return c;
    }();
    return cls;
}

// A namespace-scope object makes registration happen while the library loads.
[[maybe_unused]] const runtime::Class& kViewControllerClassAtLoad = ViewController::registerClass();

// Registration is done once through the function's static, so calling it again here only ensures
// the class exists.
ViewController::ViewController() { registerClass(); }

ViewController::~ViewController() {
    // The presented page would otherwise keep pointing at this destroyed presenter.
    if (presented_) presented_->presenting_ = nullptr;
}

const runtime::Class& ViewController::objectClass() const { return registerClass(); }

std::shared_ptr<View> ViewController::view() {
    // If an overriding loadView leaves no view, a plain screen-sized one is made, so this never
    // answers null.
    if (!view_) loadView();
    if (!view_) view_ = std::make_shared<View>(Screen::bounds());
    return view_;
}

void ViewController::placeView(Rect frame) {
    auto shown = view();
    // The frame is set only when it differs, but viewWillLayoutSubviews runs either way.
    if (shown->frame() != frame) shown->setFrame(frame);
    viewWillLayoutSubviews();
}

void ViewController::loadView() { view_ = std::make_shared<View>(Screen::bounds()); }

NavigationController* ViewController::navigationController() const {
    // Only what setNavigationController stored; nothing else is searched.
    if (navigation_) return navigation_;
    // A page presented inside a navigation controller, or a navigation controller itself.
    return nullptr;
}

InterfaceOrientation ViewController::interfaceOrientation() const { return Application::shared().statusBarOrientation(); }

void ViewController::presentViewController(std::shared_ptr<ViewController> controller, bool animated,
                                           std::function<void()> completion) {
    // If the table has no entry, nothing happens and the completion is not run.
    auto imp = method<PresentIMP>(kPresentSelector);
    if (imp) imp(this, kPresentSelector, std::move(controller), animated, std::move(completion));
}

void ViewController::presentImplementation(ViewController* self, const char*, std::shared_ptr<ViewController> controller,
                                           bool animated, std::function<void()> completion) {
    // A page that already presents one shows nothing more, as on the device.
    if (!self || !controller || self->presented_ || controller->presenting_) return;
    // On refusal nothing is linked and the completion is not run.
    self->presented_ = controller;
    controller->presenting_ = self;
    // Both calls are made at once; the animated flag is only passed on.
    sendViewWillAppear(*controller, animated);
    sendViewDidAppear(*controller, animated);
    if (completion) completion();
}

void ViewController::dismissViewControllerAnimated(bool animated, std::function<void()> completion) {
    // Called on a presenter, it closes the child; called on a presented page, it closes itself
    // through its presenter. A page that is both closes what it presents.
    ViewController* presenter = presented_ ? this : presenting_;
    if (!presenter || !presenter->presented_) return;
    // The closing page's callbacks may drop the last owner of the presenter.
    auto keep = presenter->sharedAs<ViewController>();
    // This copy keeps the closing page alive after the presenter's reset.
    auto closing = presenter->presented_;
    // What the closing page presents goes with it.
    if (closing->presented_) closing->dismissViewControllerAnimated(false);
    sendViewWillDisappear(*closing, animated);
    // Unlinked between the two calls, so did-disappear sees the page already detached.
    presenter->presented_.reset();
    closing->presenting_ = nullptr;
    sendViewDidDisappear(*closing, animated);
    if (completion) completion();
}

void ViewController::viewDidAppearImplementation(ViewController* self, const char*, bool animated) {
    if (self) self->viewDidAppear(animated);
}

void ViewController::sendViewWillAppear(ViewController& controller, bool animated) { controller.viewWillAppear(animated); }

void ViewController::sendViewDidAppear(ViewController& controller, bool animated) {
    auto keep = controller.sharedAs<ViewController>();
    // Looked up on each call, so a hook installed later is used.
    auto imp = controller.method<ViewDidAppearIMP>(kViewDidAppearSelector);
    if (imp) imp(&controller, kViewDidAppearSelector, animated);
}

void ViewController::sendViewWillDisappear(ViewController& controller, bool animated) {
    controller.viewWillDisappear(animated);
}

void ViewController::sendViewDidDisappear(ViewController& controller, bool animated) {
    auto keep = controller.sharedAs<ViewController>();
    controller.viewDidDisappear(animated);
}

void ViewController::setEditing(bool editing, bool) {
    editing_ = editing;
    if (editButton_) editButton_->title = editing ? "Done" : "Edit";
}

std::shared_ptr<BarButtonItem> ViewController::editButtonItem() {
    if (editButton_) return editButton_;
    editButton_ = std::make_shared<BarButtonItem>();
    editButton_->title = editing_ ? "Done" : "Edit";
    editButton_->style = editing_ ? BarButtonItemStyle::Done : BarButtonItemStyle::Bordered;
    editButton_->isEditButton = true;
    // A weak pointer, because the page owns the button and the button owns the action. sharedAs
    // needs the page owned by a shared pointer.
    std::weak_ptr<ViewController> weak = sharedAs<ViewController>();
    editButton_->action = [weak] {
        // Goes through the virtual setEditing, so an override runs.
        if (auto page = weak.lock()) page->setEditing(!page->isEditing(), true);
    };
    return editButton_;
}

} // namespace platform
