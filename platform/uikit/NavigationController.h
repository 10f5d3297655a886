#pragma once

#include "platform/uikit/ViewController.h"

#include <vector>

namespace platform {

class NavigationController : public ViewController {
public:
    NavigationController() = default;
    explicit NavigationController(std::shared_ptr<ViewController> root);
    ~NavigationController() override;
    const runtime::Class& objectClass() const override;

    void pushViewController(std::shared_ptr<ViewController> controller, bool animated);
    std::shared_ptr<ViewController> popViewControllerAnimated(bool animated);
    void popToRootViewControllerAnimated(bool animated);
    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return stack_; }
    std::shared_ptr<ViewController> topViewController() const { return stack_.empty() ? nullptr : stack_.back(); }

    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    ViewController* visibleChild() override { return stack_.empty() ? nullptr : stack_.back().get(); }

    // The size of the place the pages of this stack are shown in, under the
    // bar: the screen's width under the status bar unless a kind of container
    // says otherwise.
    virtual Size pageSize() const;
    // Gives the top page the frame of that place again (after a rotation).
    void layoutPages();

private:
    std::vector<std::shared_ptr<ViewController>> stack_;
};

} // namespace platform
