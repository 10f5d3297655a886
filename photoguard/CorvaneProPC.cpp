/*
 * Keeps two process-wide flags, IsPhotosLocked and IsCameraLocked, read from the "Identifiers"
 * array of the preference file, and checks them in replacement methods hooked onto
 * UIViewController and UIPopoverController. CVPPC_init registers the reload observer, reads the
 * flags, then installs the three class-wide hooks. Each replacement calls the saved original
 * through its IMP slot, skipping that call while the slot is null. The two Camera page hooks are
 * installed later, from photoTest2, the first time a WPadCameraPageController appears. Every lock
 * decision also requires the enable flag file, checked anew each time.
 */
#include "photoguard/CorvaneProPC.h"

#include "photoguard/CorvaneProPCDeleteAlert.h"
#include "photoguard/GuardPreferenceKeys.h"
#include "platform/camera/WPadCameraPageController.h"
#include "platform/foundation/DarwinNotifyCenter.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PropertyList.h"
#include "platform/uikit/AlertView.h"
#include "platform/uikit/ImagePickerController.h"
#include "platform/uikit/PopoverController.h"
#include "platform/uikit/ViewController.h"

#include <string>

namespace corvane {

using platform::runtime::IMP;

// Both start false and are reset to false at the start of every reload, so a missing or unreadable
// file leaves nothing locked.
bool IsPhotosLocked = false;
bool IsCameraLocked = false;

// Each slot stays null until MSHookMessageEx stores the replaced implementation in it.
IMP original_viewDidAppear = nullptr;
IMP original_presentViewController = nullptr;
IMP original_popupController = nullptr;
IMP original_cameraToBeginShowingPhotos = nullptr;
IMP original_helpStopPhotosInCamera = nullptr;

namespace {

constexpr const char* kReloadPhotoCamera = "zelt.cvp.reload.photo.camera";
constexpr const char* kEnabledFlagFile = "/var/mobile/Library/Preferences/CorvaneLiteDylibEnabled";
constexpr const char* kCameraPageClass = "WPadCameraPageController";

constexpr const char* kPresentSelector = "presentViewController:animated:completion:";
constexpr const char* kViewDidAppearSelector = "viewDidAppear:";
constexpr const char* kPopoverInitSelector = "initWithContentViewController:";
constexpr const char* kApplicationDidResumeSelector = "applicationDidResume";
constexpr const char* kSetupSwipeGestureSelector = "_setupSwipeGesture";

// Set with the Camera page hooks: a second installation would save a hook as
// the original and call itself.
bool cameraPageHooksInstalled = false;

// Built from the host process's home directory, whereas the enable flag file path is absolute.
std::string preferenceFilePath() {
    return platform::Device::homeDirectory() + "/Library/Preferences/com.zelt.corvane.lite.iPad.plist";
}

// Looks the class up by name at each call and casts the replacement to an IMP; MSHookMessageEx
// writes the replaced implementation into slot.
template <class Replacement>
void hook(const char* className, const char* selector, Replacement replacement, IMP* slot) {
    MSHookMessageEx(platform::runtime::Class::named(className), selector, reinterpret_cast<IMP>(replacement), slot);
}

void showLockedAlert() {
    // The alert has an empty delegate and a single "Dismiss" button.
    auto alert = std::make_shared<platform::AlertView>(
        "Locked!", "Sorry buy you must unlock Photos or Camera before you can access this.",
        std::weak_ptr<platform::AlertViewDelegate>(), "Dismiss");
    alert->show();
}

// Whether a picker of that source asks for a password under the current locks.
bool isLockedSource(platform::ImagePickerControllerSourceType source) {
    // SavedPhotosAlbum is guarded by the Photos lock, like PhotoLibrary; a source outside the
    // switch falls through to false.
    switch (source) {
    case platform::ImagePickerControllerSourceType::PhotoLibrary:
    case platform::ImagePickerControllerSourceType::SavedPhotosAlbum:
        return IsPhotosLocked;
    case platform::ImagePickerControllerSourceType::Camera:
        return IsCameraLocked;
    }
    return false;
}

const platform::ImagePickerController* asImagePicker(const platform::ViewController& controller) {
    // Requires both the runtime class name and the C++ type to match; null if either check fails.
    if (!controller.isKindOfClass("UIImagePickerController")) return nullptr;
    return dynamic_cast<const platform::ImagePickerController*>(&controller);
}

} // namespace

__attribute__((constructor)) void CVPPC_init() {
    platform::DarwinNotifyCenter::shared().addObserver(kReloadPhotoCamera, &remoteReloadPhotoAndCamera);
    // The flags are read before the hooks go in, so the first hooked call already sees the current
    // locks.
    ReloadPhotosOrCameraLocked();
    hook("UIViewController", kViewDidAppearSelector, &photoTest2, &original_viewDidAppear);
    hook("UIViewController", kPresentSelector, &photoTest, &original_presentViewController);
    hook("UIPopoverController", kPopoverInitSelector, &photoPopupTest, &original_popupController);
}

void remoteReloadPhotoAndCamera(const char*) { ReloadPhotosOrCameraLocked(); }

void ReloadPhotosOrCameraLocked() {
    IsPhotosLocked = false;
    IsCameraLocked = false;
    const std::string path = preferenceFilePath();
    if (!platform::FileManager::fileExists(path)) return;
    auto preferences = platform::readDictionaryFile(path);
    if (!preferences) return;
    auto found = preferences->find(kGuardIdentifiers);
    if (found == preferences->end()) return;
    const platform::Array* entries = found->second.asArray();
    if (!entries) return;
    // Example: entries [{BundleID: kPhotosBundleID}, {BundleID: "x"}, {no BundleID}] leave
    // IsPhotosLocked true and IsCameraLocked false; the entry without a string BundleID is
    // skipped.
    for (const platform::Value& entry : *entries) {
        const std::string* bundleID = entry[kGuardBundleID].asString();
        if (!bundleID) continue;
        if (*bundleID == kPhotosBundleID) IsPhotosLocked = true;
        if (*bundleID == kCameraBundleID) IsCameraLocked = true;
        if (IsPhotosLocked && IsCameraLocked) return; // nothing later changes the answer
    }
}

bool isPhotosOrCameraLocked() { return IsCameraLocked || IsPhotosLocked; }

bool isCorvaneProEnabled() { return platform::FileManager::fileExists(kEnabledFlagFile); }

void photoTest(platform::ViewController* self, const char* selector,
               std::shared_ptr<platform::ViewController> controller, bool animated, std::function<void()> completion) {
    // The original presentation runs first and in every case, so the prompt is placed over a
    // controller that is already shown.
    if (auto original = reinterpret_cast<platform::ViewController::PresentIMP>(original_presentViewController))
        original(self, selector, controller, animated, std::move(completion));

    // Nothing more happens unless a lock is set, the flag file exists and both controllers are
    // non-null.
    if (!isPhotosOrCameraLocked() || !isCorvaneProEnabled() || !controller || !self) return;

    bool locked = false;
    bool inCameraApp = false;
    // A picker is judged by its source type; any other controller counts only when presented from
    // the Camera page, and then only under the Photos lock, which also sets inCameraApp for the
    // prompt.
    if (controller->isKindOfClass("UIImagePickerController")) {
        const auto* picker = asImagePicker(*controller);
        locked = picker && isLockedSource(picker->sourceType());
    } else if (self->className() == kCameraPageClass) {
        locked = IsPhotosLocked;
        inCameraApp = locked;
    }
    if (!locked) return;

    // The file may have changed since the flags were read: the prompt reads it afresh.
    auto preferences = platform::readDictionaryFile(preferenceFilePath());
    // With no readable file the prompt is given an empty Value.
    platform::Value info = preferences ? platform::Value(std::move(*preferences)) : platform::Value();
    auto alert = CorvaneProPCDeleteAlert::alloc();
    alert->initWithInfoDict(info, IsPhotosLocked, inCameraApp, false);
    alert->setPViewControl(self->sharedAs<platform::ViewController>());
}

std::shared_ptr<platform::PopoverController> photoPopupTest(platform::PopoverController* self, const char* selector,
                                                            std::shared_ptr<platform::ViewController> content) {
    std::shared_ptr<platform::PopoverController> result;
    // The original initialiser runs even when the popover is then refused.
    if (auto original = reinterpret_cast<platform::PopoverController::InitIMP>(original_popupController))
        result = original(self, selector, content);

    if (isPhotosOrCameraLocked() && isCorvaneProEnabled() && content) {
        const auto* picker = asImagePicker(*content);
        if (picker && isLockedSource(picker->sourceType())) {
            showLockedAlert();
            // Null refuses the popover; the object the original initialiser returned is dropped.
            return nullptr;
        }
    }
    return result;
}

void photoTest2(platform::ViewController* self, const char* selector, bool animated) {
    // Both the saved original and the flag block a second installation, which would store a hook
    // as its own original and make it call itself.
    if (self && self->className() == kCameraPageClass && !original_cameraToBeginShowingPhotos &&
        !cameraPageHooksInstalled) {
        cameraPageHooksInstalled = true;
        hook(kCameraPageClass, kApplicationDidResumeSelector, &stopPhotos, &original_cameraToBeginShowingPhotos);
        hook(kCameraPageClass, kSetupSwipeGestureSelector, &helpStopPhotos, &original_helpStopPhotosInCamera);
    }
    // The original viewDidAppear: runs after any hooks have been installed.
    if (auto original = reinterpret_cast<platform::ViewController::ViewDidAppearIMP>(original_viewDidAppear))
        original(self, selector, animated);
}

void stopPhotos(platform::WPadCameraPageController* self, const char* selector) {
    // Here the swipe is set before the original applicationDidResume runs.
    if (self) lockOrUnlockCameraPhotoViewer(*self);
    if (auto original = reinterpret_cast<platform::WPadCameraPageController::VoidIMP>(original_cameraToBeginShowingPhotos))
        original(self, selector);
}

void helpStopPhotos(platform::WPadCameraPageController* self, const char* selector) {
    // Here the original sets up the swipe gesture first, and the lock's setting is applied on top
    // of it.
    if (auto original = reinterpret_cast<platform::WPadCameraPageController::VoidIMP>(original_helpStopPhotosInCamera))
        original(self, selector);
    if (self) lockOrUnlockCameraPhotoViewer(*self);
}

void lockOrUnlockCameraPhotoViewer(platform::WPadCameraPageController& page) {
    // The swipe to the camera roll stays enabled unless Photos is locked and the flag file exists;
    // the Camera lock has no effect here.
    page._enableSwipeToCameraRoll(!(IsPhotosLocked && isCorvaneProEnabled()));
}

} // namespace corvane
