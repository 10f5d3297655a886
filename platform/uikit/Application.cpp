#include "platform/uikit/Application.h"

#include "platform/foundation/AppContext.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/NavigationController.h"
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

namespace {

// The controllers on screen, from the root to the page in front. Pages may close
// themselves when told of a rotation: the list holds them while they are told.
std::vector<std::shared_ptr<ViewController>> visibleChain(ViewController* root) {
    std::vector<std::shared_ptr<ViewController>> visible;
    for (ViewController* c = root; c;) {
        visible.push_back(c->sharedAs<ViewController>());
        if (c->presentedViewController())
            c = c->presentedViewController().get();
        else
            c = c->visibleChild();
    }
    return visible;
}

} // namespace

void Application::rotateTo(InterfaceOrientation orientation) {
    auto told = visibleChain(root_.get());
    InterfaceOrientation from = orientation_;
    for (auto& controller : told) controller->willRotateToInterfaceOrientation(orientation, 0.4);
    orientation_ = orientation;
    // A page that closed itself when told may have uncovered one that was not
    // told: it hears of the orientation the screen now has, like the others.
    auto visible = visibleChain(root_.get());
    for (auto& controller : visible)
        if (std::find(told.begin(), told.end(), controller) == told.end())
            controller->willRotateToInterfaceOrientation(orientation, 0.4);
    // Every page on screen takes the frame of its place in the new orientation.
    for (auto& controller : visible)
        if (auto* navigation = dynamic_cast<NavigationController*>(controller.get())) navigation->layoutPages();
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
