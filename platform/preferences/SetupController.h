#pragma once
// A modal host with its own navigation bar: the page it holds is the first page
// of its own navigation stack, and the host is presented over the Settings app's
// root controller. A press on the bar reaches navigationBar(bar, buttonClicked)
// first; the pressed bar button item then runs its own action.

#include "platform/uikit/Application.h"
#include "platform/uikit/NavigationBar.h"
#include "platform/uikit/NavigationController.h"

namespace platform {

class SetupController : public NavigationController {
public:
    SetupController();
    const runtime::Class& objectClass() const override;
    // The runtime class, defined with its superclasses; subclasses define theirs under it.
    static const runtime::Class& registerClass();

    // A modal host is shown as a form sheet over Settings: a box of this size
    // centred on the screen in either orientation, its navigation bar on top.
    static constexpr Size kFormSheetSize{540, 620};
    static Rect formSheetFrame();
    // The sheet under its bar: the size of the hosted pages.
    static Size formSheetContentSize() {
        return {kFormSheetSize.width, kFormSheetSize.height - Screen::kNavigationBarHeight};
    }
    Size pageSize() const override { return formSheetContentSize(); }

    virtual void initForContentSize(Size size) { contentSize_ = size; }
    Size contentSize() const { return contentSize_; }

    // The page shown inside the host (the first of its stack).
    void setHostedController(std::shared_ptr<ViewController> controller);
    std::shared_ptr<ViewController> hostedController() const;

    NavigationBar& navigationBar();
    // navigationBar:buttonClicked: index 0 is the bar's left button, 1 its right
    // one. The base closes the host for 0 (the bar's own close) and leaves 1 to
    // the pressed item's action.
    virtual void navigationBar(NavigationBar& bar, int buttonClicked);

private:
    Size contentSize_{768, 960};
    NavigationBar bar_;
};

} // namespace platform
