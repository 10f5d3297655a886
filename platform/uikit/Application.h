#pragma once
// The application object of one simulated app: its root controller, its prompts
// (alerts and sheets, the newest on top), the keyboard focus, the interface
// orientation, and the lifecycle notifications it posts on its default centre.

#include "platform/uikit/Geometry.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {

class PromptView;
class TextField;
class ViewController;

inline constexpr const char* UIApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
inline constexpr const char* UIApplicationDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
inline constexpr const char* UIApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";

class Screen {
public:
    // The tablet's screen in points; the bounds stay portrait whatever the orientation.
    static Rect bounds() { return {0, 0, 768, 1024}; }
    // The screen as it is turned: 768 x 1024 upright, 1024 x 768 on its side.
    static Size sizeFor(InterfaceOrientation orientation) {
        return isLandscape(orientation) ? Size{1024, 768} : Size{768, 1024};
    }
    static constexpr double kStatusBarHeight = 20;
    static constexpr double kNavigationBarHeight = 44;
};

class Application {
public:
    // The current app's application object.
    static Application& shared();

    const std::shared_ptr<ViewController>& rootViewController() const { return root_; }
    void setRootViewController(std::shared_ptr<ViewController> root);
    // The page a person sees: the root, then what is presented over it, then the
    // top of a navigation stack.
    ViewController* visibleViewController() const;

    const std::vector<std::shared_ptr<PromptView>>& prompts() const { return prompts_; }
    std::shared_ptr<PromptView> topPrompt() const { return prompts_.empty() ? nullptr : prompts_.back(); }
    void pushPrompt(std::shared_ptr<PromptView> prompt);
    void removePrompt(const PromptView& prompt);

    std::shared_ptr<TextField> firstResponder() const { return firstResponder_.lock(); }
    void setFirstResponder(const std::shared_ptr<TextField>& field) { firstResponder_ = field; }

    InterfaceOrientation statusBarOrientation() const { return orientation_; }
    // The device turns: visible controllers are told before and after.
    void rotateTo(InterfaceOrientation orientation);

    // The app leaves the foreground: resign active, then enter background.
    void resignActive();
    void becomeActive();
    bool isActive() const { return active_; }

private:
    std::shared_ptr<ViewController> root_;
    std::vector<std::shared_ptr<PromptView>> prompts_;
    std::weak_ptr<TextField> firstResponder_;
    InterfaceOrientation orientation_ = InterfaceOrientation::Portrait;
    bool active_ = true;
};

} // namespace platform
