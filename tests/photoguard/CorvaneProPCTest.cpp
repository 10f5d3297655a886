// The guard as its host sees it. The library is linked into this program, so its
// initialiser has run and its hooks are installed for good before any test: each
// case is its own process under CTest and sets up the lock state it needs. The
// system-wide notification is followed in tests/sim, where the guard is loaded
// into a running device.

#include "photoguard/CorvaneProPC.h"

#include "platform/camera/WPadCameraPageController.h"
#include "platform/foundation/AppContext.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PropertyList.h"
#include "platform/uikit/AlertView.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/ImagePickerController.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/PopoverController.h"
#include "support/TestDevice.h"

#include <gtest/gtest.h>

namespace {

using platform::Array;
using platform::Dictionary;
using platform::ImagePickerControllerSourceType;
using platform::Value;

// The guard reads this property list for Identifiers, UniversalPassword, LaunchButton and
// ShowNumbers.
constexpr const char* kPreferences = "/var/mobile/Library/Preferences/com.zelt.corvane.lite.iPad.plist";
// Locking is switched on only while this file exists. Its contents play no part, as setEnabled
// only creates or removes it.
constexpr const char* kEnabledFlag = "/var/mobile/Library/Preferences/CorvaneLiteDylibEnabled";
constexpr const char* kPhotos = "com.apple.mobileslideshow";
constexpr const char* kCamera = "com.apple.camera";

// The default "1234" is the entry's own password. It wins over the universal "9999" that lock()
// adds.
Value lockEntry(const char* bundleID, const char* password = "1234") {
    return Dictionary{{"BundleID", bundleID}, {"Password", password}, {"IsFolder", false}};
}

// Registers a runtime class named MyImagePicker as a subclass of UIImagePickerController. The
// "picker subclass" case then checks that a subclass of the picker is still guarded.
class MyImagePicker : public platform::ImagePickerController {
public:
    using ImagePickerController::ImagePickerController;
    const platform::runtime::Class& objectClass() const override {
        return platform::runtime::Class::define("MyImagePicker", "UIImagePickerController");
    }
};

// Registers a runtime subclass of the Camera page. The last test uses it to check that the page
// hooks match only the exact class.
class MyCameraPage : public platform::WPadCameraPageController {
public:
    const platform::runtime::Class& objectClass() const override {
        return platform::runtime::Class::define("MyCameraPage", "WPadCameraPageController");
    }
};

class GuardTest : public corvane::testing::DeviceTest {
protected:
    // Locks the listed applications, switches locking on or off, and lets the
    // guard read the file as it does on the reload notification.
    void lock(std::vector<const char*> bundleIDs, bool enabled = true, Dictionary extra = {}) {
        Array entries;
        for (const char* id : bundleIDs) entries.push_back(lockEntry(id));
        extra["Identifiers"] = entries;
        extra.try_emplace("UniversalPassword", "9999");
        ASSERT_TRUE(platform::writePropertyListFile(kPreferences, extra));
        setEnabled(enabled);
        corvane::ReloadPhotosOrCameraLocked();
    }
    // The flag file's presence alone switches locking on or off.
    static void setEnabled(bool enabled) {
        if (enabled)
            platform::FileManager::createFile(kEnabledFlag);
        else
            platform::FileManager::removeItem(kEnabledFlag);
    }

    // Returns the topmost prompt as an alert view, or null when there is none.
    static std::shared_ptr<platform::AlertView> topAlert() {
        return std::dynamic_pointer_cast<platform::AlertView>(platform::Application::shared().topPrompt());
    }
};

// A reload sets each flag only for an exact BundleID string match inside an Identifiers array.
// Elements of the wrong type are skipped, and a damaged or missing file unlocks both apps.
TEST_F(GuardTest, LockStateFollowsTheIdentifiers) {
    struct Case {
        const char* what;
        std::optional<std::string> file; // absent: no file
        bool photos, camera;
    } cases[] = {
        {"both", R"(<plist><dict><key>Identifiers</key><array>
            <dict><key>BundleID</key><string>com.apple.camera</string></dict>
            <dict><key>BundleID</key><string>com.apple.mobileslideshow</string></dict></array></dict></plist>)",
         true, true},
        {"photos", R"(<plist><dict><key>Identifiers</key><array>
            <dict><key>BundleID</key><string>com.apple.mobileslideshow</string></dict></array></dict></plist>)",
         true, false},
        {"exact names only", R"(<plist><dict><key>Identifiers</key><array>
            <dict><key>BundleID</key><string>com.apple.Camera</string></dict>
            <dict><key>BundleID</key><string> com.apple.mobileslideshow</string></dict></array></dict></plist>)",
         false, false},
        {"wrong types skipped", R"(<plist><dict><key>Identifiers</key><array>
            <string>com.apple.mobileslideshow</string><integer>3</integer>
            <dict><key>BundleID</key><array><string>com.apple.mobileslideshow</string></array></dict>
            <dict><key>BundleID</key><string>com.apple.camera</string></dict></array></dict></plist>)",
         false, true},
        {"list of a wrong type", R"(<plist><dict><key>Identifiers</key><string>com.apple.camera</string></dict></plist>)",
         false, false},
        {"empty list", R"(<plist><dict><key>Identifiers</key><array/></dict></plist>)", false, false},
        {"no list", R"(<plist><dict><key>LockSelf</key><true/></dict></plist>)", false, false},
        {"damaged file", "<plist><dict><key>Identifiers</key><array>", false, false},
        {"no file", std::nullopt, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both flags start true before each reload. A case that expects false therefore proves the
        // reload cleared the flag rather than leaving it unchanged.
        corvane::IsPhotosLocked = corvane::IsCameraLocked = true; // every read starts from nothing
        if (c.file)
            device.writeHostFile(kPreferences, *c.file);
        else
            platform::FileManager::removeItem(kPreferences);
        corvane::ReloadPhotosOrCameraLocked();
        EXPECT_EQ(corvane::IsPhotosLocked, c.photos);
        EXPECT_EQ(corvane::IsCameraLocked, c.camera);
        // In every case, the combined check equals the OR of the two flags.
        EXPECT_EQ(corvane::isPhotosOrCameraLocked(), c.photos || c.camera);
    }
}

// Source 0 is the photo library, 1 the camera and 2 the saved photos album. Photos guards 0 and 2,
// Camera guards 1, and an unknown source such as 7 guards nothing. With both apps locked, the
// camera source asks with the Photos title.
TEST_F(GuardTest, PresentedPickerGetsThePromptOfTheLockedApp) {
    auto picker = [](int source) -> std::shared_ptr<platform::ViewController> {
        return std::make_shared<platform::ImagePickerController>(static_cast<ImagePickerControllerSourceType>(source));
    };
    struct Case {
        const char* what;
        std::vector<const char*> locked;
        bool enabled;
        std::shared_ptr<platform::ViewController> presented;
        const char* prompt; // null: none
    } cases[] = {
        {"photos: library", {kPhotos}, true, picker(0), "Photos"},
        {"photos: saved photos", {kPhotos}, true, picker(2), "Photos"},
        {"photos: camera is free", {kPhotos}, true, picker(1), nullptr},
        {"camera: camera", {kCamera}, true, picker(1), "Camera"},
        {"camera: library is free", {kCamera}, true, picker(0), nullptr},
        {"camera: saved photos are free", {kCamera}, true, picker(2), nullptr},
        {"both: the camera asks as Photos", {kPhotos, kCamera}, true, picker(1), "Photos"},
        {"unknown source", {kPhotos, kCamera}, true, picker(7), nullptr},
        {"picker subclass", {kPhotos}, true, std::make_shared<MyImagePicker>(ImagePickerControllerSourceType::PhotoLibrary), "Photos"},
        {"no picker", {kPhotos, kCamera}, true, std::make_shared<platform::ViewController>(), nullptr},
        {"locking switched off", {kPhotos, kCamera}, false, picker(0), nullptr},
        {"nothing locked", {}, true, picker(0), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The host app is Notes, so the prompt is titled after the locked app, not after the app
        // that shows it.
        platform::AppContext app("Notes");
        platform::AppContext::Scope scope(app);
        auto root = std::make_shared<platform::ViewController>();
        platform::Application::shared().setRootViewController(root);
        lock(c.locked, c.enabled);

        root->presentViewController(c.presented, true);
        // The guard never blocks the presentation itself. It only adds a prompt on top.
        EXPECT_EQ(root->presentedViewController(), c.presented); // the presentation always takes place
        auto alert = topAlert();
        if (c.prompt) {
            ASSERT_TRUE(alert);
            EXPECT_EQ(alert->title(), c.prompt);
            EXPECT_EQ(alert->className(), "CorvaneProPCDeleteAlert");
        } else {
            EXPECT_EQ(alert, nullptr);
        }
    }
}

TEST_F(GuardTest, PromptClosesThePickerOnItsPresenter) {
    platform::AppContext app("Photos");
    platform::AppContext::Scope scope(app);
    auto root = std::make_shared<platform::NavigationController>(std::make_shared<platform::ViewController>());
    platform::Application::shared().setRootViewController(root);
    // LaunchButton makes the buttons Cancel and Enter, so index 1 is Enter and index 0 is Cancel.
    lock({kPhotos}, true, {{"LaunchButton", true}});
    auto page = root->topViewController();

    auto picker = std::make_shared<platform::ImagePickerController>(ImagePickerControllerSourceType::PhotoLibrary);
    page->presentViewController(picker, true);
    auto alert = topAlert();
    ASSERT_TRUE(alert);
    for (char key : std::string("1234")) alert->textFieldAtIndex(0)->typeKey(std::string(1, key));
    // The right password with Enter closes the prompt and keeps the picker on the page that
    // presented it.
    alert->pressButton(1);
    EXPECT_EQ(page->presentedViewController(), picker);
    EXPECT_EQ(platform::Application::shared().prompts().size(), 0u);

    page->dismissViewControllerAnimated(false);
    page->presentViewController(picker, true); // every presentation asks again
    alert = topAlert();
    ASSERT_TRUE(alert);
    // Cancel dismisses the picker from the page that presented it, not from the navigation root.
    alert->pressButton(0);
    EXPECT_EQ(page->presentedViewController(), nullptr);
}

TEST_F(GuardTest, PromptReadsTheFileAtPresentationAndShowsNothingWhenItIsDamaged) {
    platform::AppContext app("Photos");
    platform::AppContext::Scope scope(app);
    auto root = std::make_shared<platform::ViewController>();
    platform::Application::shared().setRootViewController(root);
    // The flags are read here with the entry password "1234".
    lock({kPhotos});

    // A new password after the flags were read is the one asked for.
    ASSERT_TRUE(platform::writePropertyListFile(
        kPreferences, Dictionary{{"Identifiers", Array{lockEntry(kPhotos, "5678")}}}));
    auto picker = std::make_shared<platform::ImagePickerController>(ImagePickerControllerSourceType::PhotoLibrary);
    root->presentViewController(picker, true);
    auto alert = topAlert();
    ASSERT_TRUE(alert);
    for (char key : std::string("5678")) alert->textFieldAtIndex(0)->typeKey(std::string(1, key));
    EXPECT_FALSE(alert->isVisible());
    root->dismissViewControllerAnimated(false);

    // The flags still say Photos is locked, but the unreadable file yields no prompt, and the
    // picker is presented without a guard.
    device.writeHostFile(kPreferences, "garbage");
    root->presentViewController(picker, true);
    EXPECT_EQ(topAlert(), nullptr);
    EXPECT_EQ(root->presentedViewController(), picker);
}

// Creating a popover around a guarded picker returns null and shows a "Locked!" alert with one
// Dismiss button instead. Any other content gets a normal popover and no alert.
TEST_F(GuardTest, LockedPickerInAPopoverIsRefused) {
    auto picker = [](int source) {
        return std::make_shared<platform::ImagePickerController>(static_cast<ImagePickerControllerSourceType>(source));
    };
    struct Case {
        const char* what;
        std::vector<const char*> locked;
        bool enabled;
        std::shared_ptr<platform::ViewController> content;
        bool refused;
    } cases[] = {
        {"photos: library", {kPhotos}, true, picker(0), true},
        {"photos: saved photos", {kPhotos}, true, picker(2), true},
        {"photos: camera", {kPhotos}, true, picker(1), false},
        {"camera: camera", {kCamera}, true, picker(1), true},
        {"camera: library", {kCamera}, true, picker(0), false},
        {"switched off", {kPhotos, kCamera}, false, picker(0), false},
        {"no picker", {kPhotos, kCamera}, true, std::make_shared<platform::ViewController>(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform::AppContext app("Notes");
        platform::AppContext::Scope scope(app);
        lock(c.locked, c.enabled);
        auto popover = platform::PopoverController::create(c.content);
        auto alert = topAlert();
        if (c.refused) {
            EXPECT_EQ(popover, nullptr);
            ASSERT_TRUE(alert);
            EXPECT_EQ(alert->title(), "Locked!");
            EXPECT_EQ(alert->message(), "Sorry buy you must unlock Photos or Camera before you can access this.");
            EXPECT_EQ(alert->buttonTitles(), std::vector<std::string>{"Dismiss"});
            EXPECT_EQ(alert->delegate(), nullptr);
            alert->pressButton(0);
            EXPECT_TRUE(platform::Application::shared().prompts().empty());
        } else {
            ASSERT_TRUE(popover);
            EXPECT_EQ(popover->contentViewController(), c.content);
            EXPECT_EQ(alert, nullptr);
        }
    }
}

// In the Camera app, the page hooks are installed only when a Camera page first appears, so the
// saved originals are null until then. While Photos is locked, the page keeps its swipe gesture
// but switched off, and swiping opens no camera roll.
TEST_F(GuardTest, CameraPageSwipeFollowsThePhotosLockUntilItResumes) {
    platform::AppContext app("Camera");
    platform::AppContext::Scope scope(app);
    lock({kPhotos});
    EXPECT_EQ(corvane::original_cameraToBeginShowingPhotos, nullptr);

    auto page = std::make_shared<platform::WPadCameraPageController>();
    platform::Application::shared().setRootViewController(page);
    EXPECT_NE(corvane::original_cameraToBeginShowingPhotos, nullptr);
    EXPECT_NE(corvane::original_helpStopPhotosInCamera, nullptr);
    EXPECT_TRUE(page->hasSwipeGesture());
    EXPECT_FALSE(page->isSwipeToCameraRollEnabled());
    EXPECT_FALSE(page->swipeToCameraRoll());
    EXPECT_EQ(page->cameraRoll(), nullptr);

    // Unlocked: the open page keeps its swipe off until it resumes.
    lock({kCamera});
    EXPECT_FALSE(page->isSwipeToCameraRollEnabled());
    page->applicationDidResume();
    EXPECT_EQ(page->resumeCount(), 1);
    EXPECT_TRUE(page->isSwipeToCameraRollEnabled());

    // Locked again: the next set-up of the gesture switches it off.
    lock({kPhotos});
    // Setting the gesture up again re-applies the current lock, which switches the swipe off.
    page->_setupSwipeGesture();
    EXPECT_FALSE(page->isSwipeToCameraRollEnabled());

    // Locking switched off: the swipe is allowed at the next resume.
    setEnabled(false);
    page->applicationDidResume();
    EXPECT_TRUE(page->isSwipeToCameraRollEnabled());
    EXPECT_EQ(page->resumeCount(), 2);
}

// The page's own applicationDidResume, wrapped before the guard hooks it: it
// notes whether the swipe was allowed when it ran.
std::vector<bool> swipeAllowedAtOwnResume;
// Receives the implementation that MSHookMessageEx replaces. noteSwipeAtOwnResume calls it after
// recording the swipe state.
platform::runtime::IMP ownResume = nullptr;
void noteSwipeAtOwnResume(platform::WPadCameraPageController* self, const char* selector) {
    swipeAllowedAtOwnResume.push_back(self->isSwipeToCameraRollEnabled());
    reinterpret_cast<platform::WPadCameraPageController::VoidIMP>(ownResume)(self, selector);
}

// This wrapper is installed before any Camera page appears, so the guard's hook, installed later,
// wraps it. The single recorded true shows the guard enabled the swipe before calling through to
// the page's own resume. Each case runs in its own process, so the wrapper stays confined to this
// test.
TEST_F(GuardTest, ResumeSetsTheSwipeBeforeThePagesOwnResume) {
    MSHookMessageEx(platform::runtime::Class::named("WPadCameraPageController"), "applicationDidResume",
                    reinterpret_cast<platform::runtime::IMP>(&noteSwipeAtOwnResume), &ownResume);
    platform::AppContext app("Camera");
    platform::AppContext::Scope scope(app);
    lock({kPhotos});
    auto page = std::make_shared<platform::WPadCameraPageController>();
    platform::Application::shared().setRootViewController(page);
    ASSERT_FALSE(page->isSwipeToCameraRollEnabled());

    // An empty list unlocks both apps, so the next resume should allow the swipe.
    lock({});
    page->applicationDidResume();
    EXPECT_EQ(swipeAllowedAtOwnResume, std::vector<bool>{true});
    EXPECT_EQ(page->resumeCount(), 1);
}

// A second page appearing, or viewDidAppear sent again, must not install the hooks a second time.
// The saved original pointer stays unchanged.
TEST_F(GuardTest, CameraPageHooksAreInstalledOnce) {
    platform::AppContext app("Camera");
    platform::AppContext::Scope scope(app);
    lock({kPhotos});
    auto first = std::make_shared<platform::WPadCameraPageController>();
    auto second = std::make_shared<platform::WPadCameraPageController>();
    platform::Application::shared().setRootViewController(first);
    auto saved = corvane::original_cameraToBeginShowingPhotos;
    platform::Application::shared().setRootViewController(second);
    platform::ViewController::sendViewDidAppear(*first, false);
    EXPECT_EQ(corvane::original_cameraToBeginShowingPhotos, saved);

    // A second installation would have saved a hook as the original.
    for (auto& page : {first, second}) {
        // resumeCount of 1 for each page shows the page's own resume ran exactly once per call.
        // The swipe stays off because Photos is still locked.
        page->applicationDidResume();
        EXPECT_EQ(page->resumeCount(), 1);
        EXPECT_FALSE(page->isSwipeToCameraRollEnabled());
    }
}

TEST_F(GuardTest, CameraRollOfTheCameraPageAsksForThePhotosPassword) {
    platform::AppContext app("Camera");
    platform::AppContext::Scope scope(app);
    // The universal password is "4321", but the Photos entry's own "1234" is the one asked for.
    lock({kPhotos}, true, {{"UniversalPassword", "4321"}});
    auto page = std::make_shared<platform::WPadCameraPageController>();
    platform::Application::shared().setRootViewController(page);

    // The camera roll opens first and the prompt covers it. Cancel, button 0, then dismisses the
    // camera roll.
    page->tapCameraRollThumbnail();
    ASSERT_TRUE(page->cameraRoll());
    auto alert = topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Photos");
    alert->pressButton(0);
    EXPECT_EQ(page->cameraRoll(), nullptr);

    page->tapCameraRollThumbnail();
    alert = topAlert();
    ASSERT_TRUE(alert);
    // Typing Photos' own password closes the prompt live and keeps the camera roll open.
    for (char key : std::string("1234")) alert->textFieldAtIndex(0)->typeKey(std::string(1, key)); // Photos' own password
    EXPECT_FALSE(alert->isVisible());
    EXPECT_TRUE(page->cameraRoll());

    // Only Camera locked: the camera roll is free.
    page->dismissCameraAlbumAnimated(false, false);
    // With only Camera locked, the camera roll belongs to no locked app and opens without a
    // prompt.
    lock({kCamera});
    page->tapCameraRollThumbnail();
    EXPECT_TRUE(page->cameraRoll());
    EXPECT_EQ(topAlert(), nullptr);
}

// The Camera page is recognised by its exact class: a subclass neither installs
// the page hooks when it appears nor has its camera roll guarded.
TEST_F(GuardTest, SubclassOfTheCameraPageIsNotTheCameraPage) {
    platform::AppContext app("Camera");
    platform::AppContext::Scope scope(app);
    lock({kPhotos});
    auto page = std::make_shared<MyCameraPage>();
    platform::Application::shared().setRootViewController(page);
    // The saved original stays null, which shows the hooks were not installed for the subclass,
    // and its swipe keeps its default of being switched on.
    EXPECT_EQ(corvane::original_cameraToBeginShowingPhotos, nullptr);
    EXPECT_TRUE(page->isSwipeToCameraRollEnabled());

    page->tapCameraRollThumbnail();
    EXPECT_TRUE(page->cameraRoll());
    EXPECT_EQ(topAlert(), nullptr);
}

} // namespace
