#pragma once
// The Camera application's camera page on the tablet. The owner reaches the
// camera roll from it in two ways: by tapping the thumbnail of the last picture,
// or by swiping, which works only while the page allows the swipe. The page's
// own operations are sent through the method table of "WPadCameraPageController",
// as a library injected into the Camera application may replace them.

#include "platform/uikit/ViewController.h"

namespace platform {

class WPadCameraPageController : public ViewController {
public:
    WPadCameraPageController();
    const runtime::Class& objectClass() const override;
    static const runtime::Class& registerClass();

    // Through the method table.
    // applicationDidResume: the Camera application comes back to the front.
    void applicationDidResume();
    // _setupSwipeGesture: makes the swipe to the camera roll, allowed.
    void _setupSwipeGesture();
    // _enableSwipeToCameraRoll: (true allows the swipe).
    void _enableSwipeToCameraRoll(bool enabled);
    // dismissCameraAlbumAnimated:forSuspension: closes the camera roll when the page shows it.
    void dismissCameraAlbumAnimated(bool animated, bool forSuspension);

    using VoidIMP = void (*)(WPadCameraPageController* self, const char* selector);
    using EnableSwipeIMP = void (*)(WPadCameraPageController* self, const char* selector, bool enabled);
    using DismissAlbumIMP = void (*)(WPadCameraPageController* self, const char* selector, bool animated,
                                     bool forSuspension);

    // The owner taps the thumbnail: the page presents the camera roll.
    void tapCameraRollThumbnail();
    // The owner swipes towards the camera roll; true when it opened.
    bool swipeToCameraRoll();

    bool hasSwipeGesture() const { return hasSwipeGesture_; }
    bool isSwipeToCameraRollEnabled() const { return hasSwipeGesture_ && swipeEnabled_; }
    // The camera roll while the page presents it, else null.
    std::shared_ptr<ViewController> cameraRoll() const;
    int resumeCount() const { return resumeCount_; }

    // The page sets its swipe gesture up each time it appears.
    void viewDidAppear(bool animated) override;

private:
    static void applicationDidResumeImplementation(WPadCameraPageController* self, const char* selector);
    static void setupSwipeGestureImplementation(WPadCameraPageController* self, const char* selector);
    static void enableSwipeImplementation(WPadCameraPageController* self, const char* selector, bool enabled);
    static void dismissAlbumImplementation(WPadCameraPageController* self, const char* selector, bool animated,
                                           bool forSuspension);

    void presentCameraRoll();

    bool hasSwipeGesture_ = false;
    bool swipeEnabled_ = false;
    int resumeCount_ = 0;
    std::shared_ptr<ViewController> cameraRoll_;
};

} // namespace platform
