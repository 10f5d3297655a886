// The photo and camera guard in the running device, driven the way scripts drive
// it: the guard is injected when the first guarded app starts, follows the lock
// notification, and guards pickers, popovers and the Camera page's swipe in
// every guarded app. The lock entries are written to the preference file as the
// settings write them, followed by the notification the settings post.
// Each case is its own process under CTest: the guard's hooks stay installed.

#include "sim/Driver.h"

#include "platform/foundation/AppContext.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PropertyList.h"
#include "platform/uikit/Application.h"
#include "sim/SubstrateLoader.h"
#include "support/TestDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace {

using platform::Array;
using platform::Dictionary;
using platform::Value;

constexpr const char* kPreferences = "/var/mobile/Library/Preferences/com.zelt.corvane.lite.iPad.plist";
constexpr const char* kEnabledFlag = "/var/mobile/Library/Preferences/CorvaneLiteDylibEnabled";
constexpr const char* kPhotos = "com.apple.mobileslideshow";
constexpr const char* kCamera = "com.apple.camera";

class GuardFlowTest : public corvane::testing::DeviceTest {
protected:
    GuardFlowTest() : driver(options()) {}

    sim::SimDeviceOptions options() const {
        sim::SimDeviceOptions o;
        o.folder = device.root();
        return o;
    }

    // Runs the lines as a script; fails the test on a script error.
    std::string run(const std::string& lines) {
        std::istringstream in(lines);
        std::ostringstream out, err;
        EXPECT_EQ(driver.runScript(in, "guard.script", out, err), 0) << err.str();
        return out.str();
    }
    std::string error(const std::string& line) {
        std::ostringstream out;
        auto failure = driver.runLine(line, out);
        return failure ? *failure : std::string();
    }
    std::vector<std::string> screen() {
        std::vector<std::string> lines;
        std::istringstream in(run("screen\n"));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    bool shows(const std::string& line) {
        auto lines = screen();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    bool showsPrefix(const std::string& prefix) {
        for (const auto& line : screen())
            if (line.rfind(prefix, 0) == 0) return true;
        return false;
    }

    // The settings' side of a lock change: the whole file, the enable flag, the notification.
    void settings(std::vector<const char*> locked, Dictionary extra = {}, bool enabled = true) {
        Array entries;
        for (const char* id : locked)
            entries.push_back(Dictionary{{"BundleID", id}, {"Password", "1234"}, {"IsFolder", false}});
        extra["Identifiers"] = entries;
        extra.try_emplace("UniversalPassword", "2468");
        ASSERT_TRUE(platform::writePropertyListFile(kPreferences, extra));
        if (enabled)
            platform::FileManager::createFile(kEnabledFlag);
        else
            platform::FileManager::removeItem(kEnabledFlag);
        run("notify zelt.cvp.reload.photo.camera\n");
    }

    sim::Driver driver;
};

TEST_F(GuardFlowTest, LockedPhotosAsksOverThePickerAndTheRightPasswordKeepsItOpen) {
    run("app Photos\n");
    EXPECT_TRUE(sim::SubstrateLoader::isLoaded());
    settings({kPhotos});

    run("pick library\n");
    auto lines = screen();
    auto at = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) - lines.begin(); };
    EXPECT_LT(at("app: Photos"), at("presented: image picker (library)"));
    EXPECT_LT(at("presented: image picker (library)"), at("alert: Photos"));
    EXPECT_TRUE(shows("message: Please enter your password"));
    EXPECT_TRUE(shows("buttons: 0 Cancel"));

    run("type \"123\"\n");
    EXPECT_TRUE(shows("alert: Photos"));
    run("type \"4\"\n");
    EXPECT_FALSE(showsPrefix("alert:"));
    EXPECT_TRUE(shows("presented: image picker (library)"));
}

TEST_F(GuardFlowTest, CancelClosesThePickerAndEveryPickerAsksAgain) {
    run("app Photos\n");
    settings({kPhotos});
    for (const char* source : {"library", "saved"}) {
        SCOPED_TRACE(source);
        run(std::string("pick ") + source + "\n");
        EXPECT_TRUE(shows("alert: Photos"));
        run("press Cancel\n");
        EXPECT_FALSE(showsPrefix("alert:"));
        EXPECT_FALSE(showsPrefix("presented:"));
    }
    run("pick camera\n"); // Camera is not locked
    EXPECT_TRUE(shows("presented: image picker (camera)"));
    EXPECT_FALSE(showsPrefix("alert:"));
}

TEST_F(GuardFlowTest, WithTheEnterButtonAWrongPasswordClosesThePicker) {
    run("app Photos\n");
    settings({kPhotos}, {{"LaunchButton", true}});
    run("pick library\ntype \"1234\"\n");
    EXPECT_TRUE(shows("buttons: 0 Cancel | 1 Enter"));
    EXPECT_TRUE(shows("alert: Photos")); // typing alone closes nothing
    run("press Enter\n");
    EXPECT_TRUE(shows("presented: image picker (library)"));
    EXPECT_FALSE(showsPrefix("alert:"));

    run("app Notes\npick library\ntype \"2468\"\npress Enter\n"); // the universal password is not Photos' own
    EXPECT_FALSE(showsPrefix("presented:"));
    EXPECT_TRUE(shows("alert: Wrong Password!"));
    EXPECT_TRUE(shows("message: You entered the incorrect password."));
    run("press Dismiss\n");
    EXPECT_FALSE(showsPrefix("alert:"));
}

TEST_F(GuardFlowTest, UnlockingAndSwitchingOffFollowTheNotification) {
    run("app Photos\n");
    settings({kPhotos});
    run("pick library\npress Cancel\n");

    // Unlocked in the settings: the next picker opens freely.
    settings({});
    run("pick library\n");
    EXPECT_TRUE(shows("presented: image picker (library)"));
    EXPECT_FALSE(showsPrefix("alert:"));

    // Locked again, but locking switched off: nothing is asked, nothing refused.
    settings({kPhotos}, {}, false);
    run("app Notes\npick saved\n");
    EXPECT_TRUE(shows("presented: image picker (saved)"));
    // A picker shown covers what asks for another: it is closed first.
    run("close\npopover library\n");
    EXPECT_TRUE(shows("popover: image picker (library)"));
    EXPECT_FALSE(showsPrefix("alert:"));

    // The flag comes back: the guard asks at once, without a new notification.
    platform::FileManager::createFile(kEnabledFlag);
    run("app Camera\npick library\n");
    EXPECT_TRUE(shows("alert: Photos"));
}

TEST_F(GuardFlowTest, NotificationWithoutAFileUnlocksEverything) {
    run("app Photos\n");
    settings({kPhotos, kCamera});
    platform::FileManager::removeItem(kPreferences);
    // Still locked until the notification; a prompt has no file to read its
    // password from and shows nothing, a popover is still refused.
    run("pick camera\n");
    EXPECT_TRUE(shows("presented: image picker (camera)"));
    EXPECT_FALSE(showsPrefix("alert:"));
    run("close\npopover library\n");
    EXPECT_TRUE(shows("alert: Locked!"));

    run("press Dismiss\nnotify zelt.cvp.reload.photo.camera\npopover library\n");
    EXPECT_TRUE(shows("popover: image picker (library)"));
    EXPECT_FALSE(showsPrefix("alert:"));
}

TEST_F(GuardFlowTest, EveryGuardedAppAndEverySourceFollowTheirLock) {
    run("app Notes\n");
    settings({kCamera});
    run("pick camera\n");
    EXPECT_TRUE(shows("alert: Camera"));
    run("type \"1234\"\n");
    EXPECT_FALSE(showsPrefix("alert:"));

    run("app Photos\npick library\n");
    EXPECT_TRUE(shows("presented: image picker (library)"));
    EXPECT_FALSE(showsPrefix("alert:"));

    // Both locked: the camera asks as Photos.
    settings({kCamera, kPhotos});
    run("app Camera\npick camera\n");
    EXPECT_TRUE(shows("alert: Photos"));
}

TEST_F(GuardFlowTest, LockedPickerInAPopoverIsRefused) {
    run("app Photos\n");
    settings({kPhotos});
    run("popover library\n");
    EXPECT_TRUE(shows("alert: Locked!"));
    EXPECT_TRUE(shows("message: Sorry buy you must unlock Photos or Camera before you can access this."));
    EXPECT_FALSE(showsPrefix("popover:"));
    run("press Dismiss\npopover camera\n");
    EXPECT_TRUE(shows("popover: image picker (camera)"));
    EXPECT_FALSE(showsPrefix("alert:"));
}

TEST_F(GuardFlowTest, CameraPageSwipeIsOffWhilePhotosIsLocked) {
    settings({kPhotos});
    run("app Camera\n");
    EXPECT_TRUE(shows("app: Camera"));
    EXPECT_TRUE(shows("page: Camera")) << "the Camera page has its title";
    EXPECT_TRUE(shows("swipe: off"));
    EXPECT_EQ(run("swipe\n"), "the swipe does nothing: the page does not allow it\n");
    EXPECT_FALSE(showsPrefix("presented:"));

    // The thumbnail still opens the camera roll, under the Photos prompt.
    run("album\n");
    EXPECT_TRUE(shows("presented: camera roll"));
    EXPECT_TRUE(shows("alert: Photos"));
    run("press Cancel\n");
    EXPECT_FALSE(showsPrefix("presented:"));

    // Unlocked: the open page keeps its swipe off until it resumes.
    settings({});
    EXPECT_TRUE(shows("swipe: off"));
    run("resume\n");
    EXPECT_TRUE(shows("swipe: on"));
    EXPECT_EQ(run("swipe\n"), "");
    EXPECT_TRUE(shows("presented: camera roll"));
    EXPECT_FALSE(showsPrefix("alert:"));
}

TEST_F(GuardFlowTest, SwitchingAppsSendsTheLifecycleNotifications) {
    std::vector<std::string> seen;
    auto watch = [&](const char* app) {
        platform::AppContext::Scope scope(driver.device().app(app));
        for (const char* name : {"UIApplicationWillResignActiveNotification", "UIApplicationDidEnterBackgroundNotification",
                                 "UIApplicationDidBecomeActiveNotification"})
            platform::NotificationCenter::defaultCenter().addObserver(
                &seen, name, [&seen, app](const platform::Notification& n) { seen.push_back(std::string(app) + " " + n.name); });
    };
    watch("Settings");
    watch("Photos");
    run("app Photos\napp Photos\napp Settings\n");
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "Settings UIApplicationWillResignActiveNotification",
                        "Settings UIApplicationDidEnterBackgroundNotification",
                        "Photos UIApplicationDidBecomeActiveNotification",
                        "Photos UIApplicationWillResignActiveNotification",
                        "Photos UIApplicationDidEnterBackgroundNotification",
                        "Settings UIApplicationDidBecomeActiveNotification",
                    }));
    EXPECT_TRUE(shows("app: Settings"));
    for (const char* app : {"Settings", "Photos"}) {
        platform::AppContext::Scope scope(driver.device().app(app));
        platform::NotificationCenter::defaultCenter().removeObserver(&seen);
    }
}

TEST_F(GuardFlowTest, CommandsRefuseWhatAPersonCannotDo) {
    EXPECT_EQ(error("app Safari"), "usage: app Settings|Photos|Camera|Notes|Home");
    EXPECT_EQ(error("pick"), "usage: pick library|saved|camera");
    EXPECT_EQ(error("popover photos"), "usage: popover library|saved|camera");
    EXPECT_EQ(error("resume"), "resume: Camera is not in front (\"app Camera\" first)");
    EXPECT_EQ(error("pick library"), "pick: Settings shows only its own list"); // the entry was never opened
    EXPECT_FALSE(sim::SubstrateLoader::isLoaded()); // nothing guarded has started

    run("app Photos\n");
    settings({kPhotos});
    run("pick library\n");
    EXPECT_EQ(error("pick library"), "pick: the prompt \"Photos\" is in the way");
}

} // namespace
