#include "platform/uikit/Application.h"

#include "platform/foundation/AppContext.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/PromptView.h"
#include "platform/uikit/ViewController.h"

#include <algorithm>

namespace platform {

Application& Application::shared() { return AppContext::current().attachment<Application>(); }

void Application::setRootViewController(std::shared_ptr<ViewController> root) {
    root_ = std::move(root);
    if (root_) {
        ViewController::sendViewWillAppear(*root_, false);
        ViewController::sendViewDidAppear(*root_, false);
    }
}

ViewController* Application::visibleViewController() const {
    ViewController* c = root_.get();
    while (c) {
        if (c->presentedViewController()) {
            c = c->presentedViewController().get();
        } else if (ViewController* child = c->visibleChild()) {
            c = child;
        } else {
            break;
        }
    }
    return c;
}

void Application::pushPrompt(std::shared_ptr<PromptView> prompt) {
    if (prompt) prompts_.push_back(std::move(prompt));
}

void Application::removePrompt(const PromptView& prompt) {
    auto it = std::find_if(prompts_.begin(), prompts_.end(), [&](const auto& p) { return p.get() == &prompt; });
    if (it == prompts_.end()) return;
    auto keep = *it;
    prompts_.erase(it);
}

void Application::rotateTo(InterfaceOrientation orientation) {
    // Pages may close themselves when told: hold them while they are told.
    std::vector<std::shared_ptr<ViewController>> visible;
    ViewController* c = root_.get();
    while (c) {
        visible.push_back(c->sharedAs<ViewController>());
        if (c->presentedViewController())
            c = c->presentedViewController().get();
        else
            c = c->visibleChild();
    }
    InterfaceOrientation from = orientation_;
    for (auto& controller : visible) controller->willRotateToInterfaceOrientation(orientation, 0.4);
    orientation_ = orientation;
    for (auto& controller : visible) controller->didRotateFromInterfaceOrientation(from);
}

void Application::resignActive() {
    if (!active_) return;
    active_ = false;
    auto& center = NotificationCenter::defaultCenter();
    center.postNotification(UIApplicationWillResignActiveNotification);
    center.postNotification(UIApplicationDidEnterBackgroundNotification);
}

void Application::becomeActive() {
    if (active_) return;
    active_ = true;
    NotificationCenter::defaultCenter().postNotification(UIApplicationDidBecomeActiveNotification);
}

} // namespace platform
