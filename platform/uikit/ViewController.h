#pragma once
// View controllers: a page with its view, navigation item, appearance calls and
// modal presentation. Presentation and the did-appear call are sent through the
// runtime's method table of "UIViewController", so a library injected into the
// app can put itself in front of them.

#include "platform/uikit/BarButtonItem.h"
#include "platform/uikit/View.h"

#include <functional>
#include <memory>

namespace platform {

class NavigationController;

class ViewController : public runtime::Object {
public:
    ViewController();
    ~ViewController() override;
    const runtime::Class& objectClass() const override;

    // The page's view, made by loadView on first use.
    std::shared_ptr<View> view();
    bool isViewLoaded() const { return view_ != nullptr; }
    void setView(std::shared_ptr<View> view) { view_ = std::move(view); }

    // setEditing:animated: pages with an editing mode override it, calling the base.
    virtual void setEditing(bool editing, bool animated);
    bool isEditing() const { return editing_; }
    // editButtonItem: "Edit", or "Done" while editing; a press switches the page's
    // editing mode.
    std::shared_ptr<BarButtonItem> editButtonItem();

    NavigationItem& navigationItem() { return navigationItem_; }
    const NavigationItem& navigationItem() const { return navigationItem_; }
    // The navigation controller holding this page, or null.
    NavigationController* navigationController() const;
    void setNavigationController(NavigationController* navigation) { navigation_ = navigation; }

    // Appearance, called by the platform; subclasses call the base first.
    virtual void viewWillAppear(bool animated) {}
    virtual void viewDidAppear(bool animated) {}
    virtual void viewWillDisappear(bool animated) {}
    virtual void viewDidDisappear(bool animated) {}
    // viewWillLayoutSubviews: the view has taken the frame of its place; pages
    // that lay out from their width do it again here.
    virtual void viewWillLayoutSubviews() {}
    // The container gives the page's view the frame of the place it is shown in
    // (on push, on reveal and on every rotation), loading the view if need be.
    void placeView(Rect frame);
    virtual void willRotateToInterfaceOrientation(InterfaceOrientation orientation, double duration) {}
    virtual void didRotateFromInterfaceOrientation(InterfaceOrientation orientation) {}
    InterfaceOrientation interfaceOrientation() const;

    // presentViewController:animated:completion: (through the method table).
    void presentViewController(std::shared_ptr<ViewController> controller, bool animated,
                               std::function<void()> completion = {});
    // dismissViewControllerAnimated:completion: closes what this page presents, or
    // this page when it is presented.
    void dismissViewControllerAnimated(bool animated, std::function<void()> completion = {});
    const std::shared_ptr<ViewController>& presentedViewController() const { return presented_; }
    ViewController* presentingViewController() const { return presenting_; }

    // The platform's calls of the appearance methods; did-appear goes through the method table.
    static void sendViewWillAppear(ViewController& controller, bool animated);
    static void sendViewDidAppear(ViewController& controller, bool animated);
    static void sendViewWillDisappear(ViewController& controller, bool animated);
    static void sendViewDidDisappear(ViewController& controller, bool animated);

    // Signatures of the methods in the table.
    using PresentIMP = void (*)(ViewController* self, const char* selector, std::shared_ptr<ViewController> controller,
                                bool animated, std::function<void()> completion);
    using ViewDidAppearIMP = void (*)(ViewController* self, const char* selector, bool animated);

    // The page this one shows inside it (a navigation stack's top), or null.
    virtual ViewController* visibleChild() { return nullptr; }

    // "UIViewController" with its own implementations; defined when the platform
    // library loads, so that a library injected later hooks the real ones.
    static const runtime::Class& registerClass();

protected:
    virtual void loadView();

private:
    static void presentImplementation(ViewController* self, const char* selector,
                                      std::shared_ptr<ViewController> controller, bool animated,
                                      std::function<void()> completion);
    static void viewDidAppearImplementation(ViewController* self, const char* selector, bool animated);

    std::shared_ptr<View> view_;
    NavigationItem navigationItem_;
    bool editing_ = false;
    std::shared_ptr<BarButtonItem> editButton_;
    NavigationController* navigation_ = nullptr;
    std::shared_ptr<ViewController> presented_;
    ViewController* presenting_ = nullptr;

    friend class NavigationController;
};

} // namespace platform
