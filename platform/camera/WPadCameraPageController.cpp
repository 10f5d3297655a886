/*
 * Registers the page's class with the runtime method table once and routes four of its operations
 * through that table. Each public wrapper looks its selector up and calls whatever function is
 * installed there. By default that is one of the static functions here, which update the page's
 * flags. viewDidAppear runs the swipe setup, which enables the swipe through the table, so
 * swipeToCameraRoll can succeed only after the page has appeared. The thumbnail tap and the swipe
 * both end in presentCameraRoll, which reuses one camera-roll controller made on first use.
 */
#include "platform/camera/WPadCameraPageController.h"

namespace platform {

namespace {
constexpr const char* kApplicationDidResume = "applicationDidResume";
constexpr const char* kSetupSwipeGesture = "_setupSwipeGesture";
constexpr const char* kEnableSwipeToCameraRoll = "_enableSwipeToCameraRoll:";
constexpr const char* kDismissCameraAlbum = "dismissCameraAlbumAnimated:forSuspension:";
} // namespace

const runtime::Class& WPadCameraPageController::registerClass() {
    // The function-local static runs the lambda once, so repeated calls from the constructor and
    // objectClass return the same class without defining it again.
    static runtime::Class& cls = [] () -> runtime::Class& {
        // ViewController's registration runs before this class is defined under the
        // "UIViewController" superclass name.
        ViewController::registerClass();
        auto& c = runtime::Class::define("WPadCameraPageController", "UIViewController");
        c.setMethod(kApplicationDidResume,
                    reinterpret_cast<runtime::IMP>(&WPadCameraPageController::applicationDidResumeImplementation));
        c.setMethod(kSetupSwipeGesture,
                    reinterpret_cast<runtime::IMP>(&WPadCameraPageController::setupSwipeGestureImplementation));
        c.setMethod(kEnableSwipeToCameraRoll,
                    reinterpret_cast<runtime::IMP>(&WPadCameraPageController::enableSwipeImplementation));
        c.setMethod(kDismissCameraAlbum,
                    reinterpret_cast<runtime::IMP>(&WPadCameraPageController::dismissAlbumImplementation));
        return c;
    }();
    return cls;
}

// Forces registration during static initialisation, so the class and its four entries are in the
// table before any page is constructed.
[[maybe_unused]] const runtime::Class& kCameraPageClassAtLoad = WPadCameraPageController::registerClass();

WPadCameraPageController::WPadCameraPageController() { registerClass(); }

const runtime::Class& WPadCameraPageController::objectClass() const { return registerClass(); }

void WPadCameraPageController::applicationDidResume() {
    // keep holds the pointer from sharedAs until the call returns, while the installed function
    // runs.
    auto keep = sharedAs<ViewController>();
    // When the table has no entry for the selector, the call does nothing.
    if (auto imp = method<VoidIMP>(kApplicationDidResume)) imp(this, kApplicationDidResume);
}

void WPadCameraPageController::_setupSwipeGesture() {
    auto keep = sharedAs<ViewController>();
    if (auto imp = method<VoidIMP>(kSetupSwipeGesture)) imp(this, kSetupSwipeGesture);
}

void WPadCameraPageController::_enableSwipeToCameraRoll(bool enabled) {
    if (auto imp = method<EnableSwipeIMP>(kEnableSwipeToCameraRoll)) imp(this, kEnableSwipeToCameraRoll, enabled);
}

void WPadCameraPageController::dismissCameraAlbumAnimated(bool animated, bool forSuspension) {
    auto keep = sharedAs<ViewController>();
    if (auto imp = method<DismissAlbumIMP>(kDismissCameraAlbum)) imp(this, kDismissCameraAlbum, animated, forSuspension);
}

void WPadCameraPageController::applicationDidResumeImplementation(WPadCameraPageController* self, const char*) {
    // A null self is ignored, and each resume adds one to the count.
    if (self) ++self->resumeCount_;
}

void WPadCameraPageController::setupSwipeGestureImplementation(WPadCameraPageController* self, const char*) {
    if (!self) return;
    self->hasSwipeGesture_ = true;
    // Goes through the table instead of setting swipeEnabled_ directly, so whatever function is
    // installed for the enable selector also decides what setup leaves enabled.
    self->_enableSwipeToCameraRoll(true);
}

void WPadCameraPageController::enableSwipeImplementation(WPadCameraPageController* self, const char*, bool enabled) {
    if (self) self->swipeEnabled_ = enabled;
}

void WPadCameraPageController::dismissAlbumImplementation(WPadCameraPageController* self, const char*, bool animated,
                                                          bool) {
    // The forSuspension argument is unused. Only the camera roll is dismissed, because
    // cameraRoll() is null whenever some other controller is the one presented.
    if (self && self->cameraRoll()) self->dismissViewControllerAnimated(animated);
}

void WPadCameraPageController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    _setupSwipeGesture();
}

std::shared_ptr<ViewController> WPadCameraPageController::cameraRoll() const {
    // A controller that was made earlier but is no longer the presented one, for example after
    // dismissal, yields null.
    return cameraRoll_ && presentedViewController() == cameraRoll_ ? cameraRoll_ : nullptr;
}

void WPadCameraPageController::presentCameraRoll() {
    // When any controller is already presented, nothing new is presented.
    if (presentedViewController()) return;
    // The controller is made and titled once, then reused on every later presentation.
    if (!cameraRoll_) {
        cameraRoll_ = std::make_shared<ViewController>();
        cameraRoll_->navigationItem().title = "Camera Roll";
    }
    presentViewController(cameraRoll_, true);
}

void WPadCameraPageController::tapCameraRollThumbnail() { presentCameraRoll(); }

bool WPadCameraPageController::swipeToCameraRoll() {
    if (!isSwipeToCameraRollEnabled()) return false;
    presentCameraRoll();
    // Enabled but blocked still returns false, for example when another controller was already
    // presented and presentCameraRoll returned early.
    return cameraRoll() != nullptr;
}

} // namespace platform
