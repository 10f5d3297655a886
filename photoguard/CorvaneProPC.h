#pragma once
// The photo and camera guard, injected into apps by the substrate loader. When
// it loads it follows the Photos and Camera locks of the preference file (and
// reads them again on "zelt.cvp.reload.photo.camera"), and replaces three
// methods of the platform's view-controller classes: every presentation, every
// popover and every did-appear of the host passes through it first. While Photos
// or Camera is locked and locking is enabled, a presented image picker for that
// application gets the password prompt (CorvaneProPCDeleteAlert) on top, a
// popover of one is refused with "Locked!", and the Camera page's swipe to the
// camera roll is switched off while Photos is locked. Every host gets the same
// hooks; nothing is ever uninstalled. The guard only reads the preference file.

#include "platform/substrate/Runtime.h"

#include <functional>
#include <memory>

namespace platform {
class PopoverController;
class ViewController;
class WPadCameraPageController;
} // namespace platform

namespace corvane {

// Process-wide lock state, read from "Identifiers".
extern bool IsPhotosLocked;
extern bool IsCameraLocked;

// The implementations the hooks replaced.
extern platform::runtime::IMP original_viewDidAppear;
extern platform::runtime::IMP original_presentViewController;
extern platform::runtime::IMP original_popupController;
extern platform::runtime::IMP original_cameraToBeginShowingPhotos;
extern platform::runtime::IMP original_helpStopPhotosInCamera;

// The load-time initialiser: observer, lock state, the three class-wide hooks.
void CVPPC_init();
// The system-wide callback for "zelt.cvp.reload.photo.camera".
void remoteReloadPhotoAndCamera(const char* name);
void ReloadPhotosOrCameraLocked();
bool isPhotosOrCameraLocked();
// The enable flag file exists; asked anew at every decision.
bool isCorvaneProEnabled();

// presentViewController:animated:completion: of UIViewController.
void photoTest(platform::ViewController* self, const char* selector,
               std::shared_ptr<platform::ViewController> controller, bool animated, std::function<void()> completion);
// initWithContentViewController: of UIPopoverController; null refuses the popover.
std::shared_ptr<platform::PopoverController> photoPopupTest(platform::PopoverController* self, const char* selector,
                                                            std::shared_ptr<platform::ViewController> content);
// viewDidAppear: of UIViewController.
void photoTest2(platform::ViewController* self, const char* selector, bool animated);
// applicationDidResume of the Camera page.
void stopPhotos(platform::WPadCameraPageController* self, const char* selector);
// _setupSwipeGesture of the Camera page.
void helpStopPhotos(platform::WPadCameraPageController* self, const char* selector);
// The Camera page's swipe follows the Photos lock (when enabled).
void lockOrUnlockCameraPhotoViewer(platform::WPadCameraPageController& page);

} // namespace corvane
