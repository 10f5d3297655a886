// Start-up of the root page: requirement checks, first-opening defaults, start
// or home page, the loading overlay that follows the provider, the switch to
// the home page after setup, the banner, and the page's end.

#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/preferences/SetupController.h"
#include "settings/root/AdBannerView.h"
#include "settings/store/NotificationNames.h"
#include "settings/root/SettingsFixture.h"

#include <cctype>

namespace corvane::testing {
namespace {

using platform::Automation;
using platform::Dictionary;
using platform::Value;

constexpr const char* kProviderFolder = "/var/mobile/Library/Tesselo";
constexpr const char* kProLibrary = "/Library/MobileSubstrate/DynamicLibraries/CorvanePro.dylib";

class RootStartupTest : public SettingsTest {};

// A fresh device with no preference file: opening must write every first-opening default, create
// the empty enable flag file, and show the three-row start page, with no password prompt, before
// the overlay appears.
TEST_F(RootStartupTest, FirstOpeningWritesDefaultsFlagFileAndShowsStartPageThenOverlay) {
    auto page = open();
    ASSERT_TRUE(page);

    // Compared with whole-dictionary equality, so a key added to or dropped from the first-opening
    // defaults fails this test even if the listed values are right.
    Dictionary expected{
        {"LaunchButton", false}, {"NoEnterButton", false}, {"LockWiggle", false}, {"LockAppDelete", false},
        {"DelayLock", false},    {"LockSelf", true},       {"ShowNumbers", true}, {"FastLock", true},
        {"LockAllFolder", false}, {"EnableOnPhone", false}, {"HiddenApplications", platform::Array{}},
        {"Version", "1.0"},      {"iOS6", "Installed"},    {"FirstOpened", "Approved"}, {"NewLock", "NewMethod"}};
    EXPECT_EQ(preferences(), expected);
    ASSERT_TRUE(platform::FileManager::fileExists(kEnableFlagPath));
    // The flag file only has to exist; its content is expected to be empty.
    EXPECT_EQ(device.readHostFile(kEnableFlagPath), "");
    EXPECT_EQ(rowLabels(*page), (std::vector<std::string>{"Corvane Lite for iPad", "Setup", "Questions? Write to the developer"}));
    EXPECT_TRUE(page->specifierForID("Setup") && page->specifierForID("Title") && page->specifierForID("Email"));
    EXPECT_FALSE(Automation::topPrompt()) << "no gate without a password";
    EXPECT_EQ(page->navigationItem().title, "Corvane Lite");

    // The overlay and the catalogue request are timed together: at 0.49 s neither has happened,
    // and after another 0.01 s (0.5 s in all) the overlay is up and kGrabInfo has gone out exactly
    // once.
    Automation::wait(0.49);
    EXPECT_FALSE(page->loadingOverlay());
    EXPECT_EQ(darwinCount(kGrabInfo), 0u);
    Automation::wait(0.01);
    ASSERT_TRUE(page->loadingOverlay());
    auto& overlay = *page->loadingOverlay();
    EXPECT_EQ(overlay.hud().text(), "Loading Corvane Lite...");
    // The HUD frame is fixed, not derived from the rotation or the content, so any change to its
    // size or placement shows here.
    EXPECT_EQ(overlay.hud().frame(), (platform::Rect{136, 275, 200, 205}));
    EXPECT_TRUE(overlay.hud().isDescendantOf(*page->view()));
    EXPECT_EQ(overlay.label().text(), "Initializing...");
    EXPECT_EQ(overlay.bar().progress(), 0);
    EXPECT_FALSE(page->isTableEnabled());
    // tapRow returns false because the disabled table under the overlay takes no touch.
    EXPECT_FALSE(Automation::tapRow("Setup")) << "no touch reaches a row under the overlay";
    EXPECT_EQ(darwinCount(kGrabInfo), 1u);
}

// Each kCheckOnApps post advances the overlay by one stage, and only kAppsLoaded removes it and
// posts the two recorded names.
TEST_F(RootStartupTest, OverlayFollowsTheProviderStagesAndGoesOnCompletion) {
    auto page = open();
    // The two names are recorded so the test can show they are posted only on completion and in
    // this order.
    record(kCheckOnApplicationsCVP);
    record(kCorvaneDoneWaiting);
    // Waiting 0.5 s first means the overlay is already up when the stages begin.
    Automation::wait(0.5);
    struct Stage {
        double progress;
        const char* label;
    };
    // Indexed by the running count: count 1 gives 0.1 and "Initializing...", count 5 gives 0.8 and
    // "Cleaning Up...", and counts 6 to 8 all stay at 1.0 and "Finished!", so counts past the last
    // stage stay on the final one.
    const Stage stages[] = {{0.1, "Initializing..."}, {0.25, "Gathering Applications..."}, {0.4, "Updating Database..."},
                            {0.6, "Saving Icons..."}, {0.8, "Cleaning Up..."},            {1.0, "Finished!"},
                            {1.0, "Finished!"},       {1.0, "Finished!"}};
    int count = 0;
    for (const auto& stage : stages) {
        notify_post(kCheckOnApps);
        // System-wide posts are delivered from the run loop, so the wait is what lets each post
        // reach the page before the checks.
        Automation::wait(0.2);
        ++count;
        SCOPED_TRACE(count);
        // appLoading equals the number of posts so far, so each post adds exactly one.
        EXPECT_EQ(page->appLoading(), count);
        ASSERT_TRUE(page->loadingOverlay());
        EXPECT_DOUBLE_EQ(page->loadingOverlay()->bar().progress(), stage.progress);
        EXPECT_EQ(page->loadingOverlay()->label().text(), stage.label);
    }
    EXPECT_TRUE(posted.empty());
    notify_post(kAppsLoaded);
    // A zero wait is still needed so the run loop delivers kAppsLoaded.
    Automation::wait(0);
    EXPECT_EQ(posted, (std::vector<std::string>{kCheckOnApplicationsCVP, kCorvaneDoneWaiting}));
    EXPECT_FALSE(page->loadingOverlay());
    EXPECT_TRUE(page->isTableEnabled());
    // No ProgressHUD may be left among the page's subviews once loading has finished.
    for (const auto& child : page->view()->subviews()) EXPECT_FALSE(dynamic_cast<platform::ProgressHUD*>(child.get()));
    // A second completion without an overlay changes nothing.
    notify_post(kAppsLoaded);
    Automation::wait(0);
    EXPECT_TRUE(page->isTableEnabled());
}

// Two posts arrive before the overlay exists. The count still reaches 2, and the overlay shows
// "Initializing..." when it appears. The third post makes the count 3, which gives the third
// label, "Updating Database...". The count is therefore kept from before the overlay and not
// reset.
TEST_F(RootStartupTest, StagesBeforeTheOverlayAreCountedAndNeverReset) {
    auto page = open();
    notify_post(kCheckOnApps);
    notify_post(kCheckOnApps);
    Automation::wait(0.1);
    EXPECT_EQ(page->appLoading(), 2);
    Automation::wait(0.4);
    ASSERT_TRUE(page->loadingOverlay());
    EXPECT_EQ(page->loadingOverlay()->label().text(), "Initializing...");
    notify_post(kCheckOnApps);
    Automation::wait(0);
    EXPECT_EQ(page->loadingOverlay()->label().text(), "Updating Database...");
}

TEST_F(RootStartupTest, SecondOpeningWritesNothing) {
    Dictionary stored{{"FirstOpened", "Approved"}, {"NewLock", "NewMethod"}, {"UniversalPassword", "1234"},
                      {"CustomPasswords", platform::Array{"1234"}}, {"LockSelf", false}, {"SafetyWord", "blue"}};
    writePreferences(stored);
    // The file is compared as bytes, so any rewrite fails here, even one that keeps the same
    // values.
    std::string before = device.readHostFile(kPreferencePath);
    auto page = open();
    Automation::wait(1);
    EXPECT_EQ(device.readHostFile(kPreferencePath), before);
    // The flag file is written only at first opening.
    EXPECT_FALSE(platform::FileManager::fileExists(kEnableFlagPath));
    EXPECT_FALSE(page->loadingOverlay());
    EXPECT_EQ(darwinCount(kGrabInfo), 0u);
    // A stored UniversalPassword sends the page straight to the home page, with no overlay and no
    // catalogue request.
    EXPECT_EQ(homePageRows(*page), kHomePageRows);
}

// Even when FirstOpened is present, a file without a password has LockSelf forced to true and
// LaunchButton to false.
TEST_F(RootStartupTest, OpeningWithoutPasswordWritesLockSelfAndLaunchButtonAgain) {
    writePreferences({{"FirstOpened", "Approved"}, {"NewLock", "NewMethod"}, {"LockSelf", false}, {"LaunchButton", true}});
    auto page = open();
    // No other default is added, because FirstOpened is already "Approved".
    Dictionary expected{{"FirstOpened", "Approved"}, {"NewLock", "NewMethod"}, {"LockSelf", true}, {"LaunchButton", false}};
    EXPECT_EQ(preferences(), expected);
    EXPECT_TRUE(page->specifierForID("Setup"));
}

// A file with UniversalPassword but no CustomPasswords gets a one-element CustomPasswords array
// made from that password.
TEST_F(RootStartupTest, OlderFileGetsItsCustomPasswords) {
    writePreferences({{"FirstOpened", "Approved"}, {"NewLock", "NewMethod"}, {"UniversalPassword", "4321"}, {"LockSelf", false}});
    open();
    EXPECT_EQ(preferences()["CustomPasswords"], Value(platform::Array{"4321"}));
}

TEST_F(RootStartupTest, DamagedPreferenceFileOpensTheStartPageAndIsNeverReplaced) {
    // The file is cut off inside a string element, which the store reads as damaged.
    const std::string damaged = "<?xml version=\"1.0\"?><plist><dict><key>UniversalPassword</key><string>12";
    device.writeHostFile(kPreferencePath, damaged);
    auto page = open();
    ASSERT_TRUE(page);
    // The defaults and marks it could not write are told once.
    expectSaveError(damaged);
    EXPECT_FALSE(Automation::topPrompt()) << "no password can be read, so no gate";
    EXPECT_TRUE(page->specifierForID("Setup"));
    Automation::wait(0.5);
    // A damaged file does not stop the overlay from appearing at 0.5 s.
    EXPECT_TRUE(page->loadingOverlay()) << "the catalogue is still asked for";
    EXPECT_EQ(device.readHostFile(kPreferencePath), damaged);
}

// Each requirement failure shows one alert, builds no rows, writes no file and registers no
// kUpdateHomePage observer.
TEST_F(RootStartupTest, RequirementAlertsLeaveAnEmptyPageAndWriteNothing) {
    struct Case {
        bool provider;
        bool pro;
        const char* title;
        const char* message;
        const char* button;
    };
    // The provider folder being missing takes precedence over the Pro library being present, while
    // having both gives "Error!". A null message leaves the message unchecked.
    const Case cases[] = {
        {false, false, "Missing Requirement!",
         "You must have Tesselo installed via Cydia to use Corvane Lite! If you have uninstalled it, please reinstall "
         "then setup Corvane Lite again.",
         "I Understand"},
        {false, true, "Missing Requirement!", nullptr, "I Understand"},
        {true, true, "Error!",
         "You have Corvane Pro installed. Please uninstall Corvane Lite as this is the stripped version of Corvane Pro.",
         "Close"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title + std::string(c.provider ? " with provider" : " without provider"));
        // The provider folder is created or removed on the device's host copy before each case.
        if (c.provider)
            platform::FileManager::createDirectory(kProviderFolder);
        else
            std::filesystem::remove_all(device.host(kProviderFolder));
        if (c.pro)
            platform::FileManager::createFile(kProLibrary);
        else
            platform::FileManager::removeItem(kProLibrary);
        auto page = open();
        auto alert = topAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), c.title);
        if (c.message) {
            EXPECT_EQ(alert->message(), c.message);
        }
        EXPECT_EQ(alert->buttonTitles(), std::vector<std::string>{c.button});
        // Without a delegate, pressing the button triggers nothing on the page.
        EXPECT_FALSE(alert->delegate());
        EXPECT_EQ(platform::Application::shared().prompts().size(), 1u) << "only one requirement alert";
        EXPECT_TRUE(page->specifiers().empty());
        EXPECT_FALSE(platform::FileManager::fileExists(kPreferencePath));
        EXPECT_FALSE(platform::FileManager::fileExists(kEnableFlagPath));
        EXPECT_EQ(platform::NotificationCenter::defaultCenter().observerCount(kUpdateHomePage), 0u);
        // The wait runs well past the 0.5 s overlay time, so it shows that no overlay was
        // scheduled.
        Automation::wait(1);
        EXPECT_FALSE(page->loadingOverlay());
        // Dismissing the alert and popping the page keeps the prompt count at one for the next
        // case.
        Automation::pressButton(0);
        root->popViewControllerAnimated(false);
    }
}

TEST_F(RootStartupTest, UpdateHomePageSwitchesOnlyOnceAPasswordIsStored) {
    writePreferences({{"FirstOpened", "Approved"}, {"NewLock", "NewMethod"}});
    auto page = open();
    // Posted in-process and checked without any wait, so delivery happens inside the post. With no
    // password stored, the start page stays.
    platform::NotificationCenter::defaultCenter().postNotification(kUpdateHomePage);
    EXPECT_TRUE(page->specifierForID("Setup")) << "a cancelled setup leaves the start page";
    EXPECT_FALSE(Automation::topPrompt());

    PreferenceStore::writeDictToSave(Dictionary{{"UniversalPassword", "1234"}, {"SafetyWord", "blue"}});
    // The title is cleared so that the check below proves the switch sets it again.
    page->navigationItem().title = "";
    platform::NotificationCenter::defaultCenter().postNotification(kUpdateHomePage);
    EXPECT_EQ(homePageRows(*page), kHomePageRows);
    EXPECT_EQ(page->navigationItem().title, "Corvane Lite");
    auto alert = topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Enable Corvane Switch");
    EXPECT_EQ(alert->message(),
              "If you turn off the enable corvane switch then even if you open a locked app the password screen will "
              "not appear. So you just turn off corvane when you are using the device yourself. But when others want "
              "to use it, just quickly enable corvane and have all your apps locked.");
    EXPECT_EQ(alert->buttonTitles(), std::vector<std::string>{"Dismiss"});
    EXPECT_FALSE(Automation::topPrompt() == nullptr);

    // On the home page it happens no more.
    Automation::pressButton("Dismiss");
    platform::NotificationCenter::defaultCenter().postNotification(kUpdateHomePage);
    EXPECT_FALSE(Automation::topPrompt());
}

TEST_F(RootStartupTest, BannerTakesTheSizeOfTheOrientation) {
    auto page = open();
    auto banner = page->bannerView();
    ASSERT_TRUE(banner);
    // Portrait gives 468×60 and landscape gives 728×90, and rotating back restores the portrait
    // size.
    EXPECT_EQ(banner->frame(), (platform::Rect{0, 0, 468, 60}));
    EXPECT_EQ(banner->superview(), page->view().get());
    EXPECT_EQ(banner->requestCount(), 1);
    EXPECT_EQ(banner->rootViewController(), root);
    const std::string& unit = banner->adUnitID();
    // Only the format of the unit identifier is checked: 15 characters, each a lowercase
    // hexadecimal digit.
    EXPECT_EQ(unit.size(), 15u);
    EXPECT_TRUE(std::all_of(unit.begin(), unit.end(), [](char c) { return std::isxdigit(c) && !std::isupper(c); }));

    Automation::rotate(platform::InterfaceOrientation::LandscapeRight);
    EXPECT_EQ(banner->frame().size(), (platform::Size{728, 90}));
    Automation::rotate(platform::InterfaceOrientation::Portrait);
    EXPECT_EQ(banner->frame().size(), (platform::Size{468, 60}));

    // Later appearances reuse the banner and size it by the orientation then.
    auto other = std::make_shared<platform::ListController>();
    root->pushViewController(other, false);
    // The rotation happens while another page is on top, so the root page sees the new orientation
    // only when it reappears.
    platform::Application::shared().rotateTo(platform::InterfaceOrientation::LandscapeLeft);
    root->popViewControllerAnimated(false);
    EXPECT_EQ(page->bannerView(), banner);
    EXPECT_EQ(banner->frame().size(), (platform::Size{728, 90}));
    // Reappearing resizes the same banner without sending a second ad request.
    EXPECT_EQ(banner->requestCount(), 1);
}

TEST_F(RootStartupTest, DestroyedPageStopsObservingButTheRecordedRebuildIsStillAsked) {
    std::weak_ptr<CorvaneProSettingsAppDelegate> weak;
    {
        auto page = open();
        // A weak pointer keeps the test from owning the page, so expiry shows that popping it and
        // leaving the scope destroyed it.
        weak = page;
        root->popViewControllerAnimated(false);
    }
    EXPECT_TRUE(weak.expired());
    auto& center = platform::NotificationCenter::defaultCenter();
    for (const char* name : {kCheckOnAppLoading, kCorvaneDoneWaiting, kCorvaneKillAlerts, kUpdateHomePage})
        EXPECT_EQ(center.observerCount(name), 0u) << name;
    Automation::wait(1);
    // The overlay went with the page, but the rebuild that "NewLock" records as
    // asked for still reaches the provider, once: no later opening would ask again.
    EXPECT_EQ(darwinCount(kGrabInfo), 1u);
    EXPECT_EQ(preferences().at("NewLock"), platform::Value("NewMethod"));
}

TEST_F(RootStartupTest, InitialiserLogsOnceAndRelaysTheProvider) {
    // Clearing the log makes the last line the one from this Init call.
    platform::Log::clear();
    Init();
    ASSERT_FALSE(platform::Log::lines().empty());
    EXPECT_EQ(platform::Log::lines().back(), "Corvane Lite iPad 1.0: Loaded in settings");
    record(kCheckOnAppLoading);
    notify_post(kCheckOnApps);
    // Right after the post, nothing has arrived. Only after the run loop turns does the relayed
    // in-process name show up.
    EXPECT_TRUE(posted.empty()) << "system-wide names arrive on the run loop, never inside the post";
    Automation::wait(0);
    EXPECT_FALSE(posted.empty());
}

} // namespace
} // namespace corvane::testing
