#pragma once
// A Settings app on a fresh device: the bundle's resources installed, its
// load-time initialiser run with the Settings app's context current (the test
// program links the bundle, so the initialiser first ran before the device
// existed), and the Settings app's root navigation controller in place.

#include "platform/automation/Automation.h"
#include "platform/foundation/AppContext.h"
#include "platform/foundation/DarwinNotifyCenter.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/preferences/ControllerRegistry.h"
#include "platform/preferences/RootController.h"
#include "platform/uikit/AlertView.h"
#include "platform/uikit/Application.h"
#include "settings/root/CorvaneProSettingsAppDelegate.h"
#include "settings/store/PreferenceStore.h"
#include "support/TestDevice.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace corvane::testing {

// The home page's rows as the home page serves them: each switch by its getter
// and setter, each action by its operation, each link by the page it opens,
// with the row identifier where the page looks a row up by it. Labels, groups
// and order are the bundle's own choice, so they are left out and the rows
// sorted.
inline const std::vector<std::string> kHomePageRows = [] {
    std::vector<std::string> rows = {
        "getDylibSettings: corvaneDylib:specifier:",
        "getLockSettings: lockSettings:specifier:",
        "getPhoneStatus: phoneStatus:specifier:",
        "getSettingsStatus: willSetSettings:specifier: #LockIcon",
        "getSettingsStatus: willSetSettings:specifier: #LockDeletion",
        "getPasswordType: setPasswordType:specifier: #NumberPassword",
        "getFastSettings: corvaneFast:specifier: #FastLockSetting",
        "lockAllApps",
        "unlockAllApps",
        "changePassword",
        "changeSafetyWord",
        "forgotPassword",
        "-> CorvaneAllAppsController",
        "-> CorvaneCustomLockedSetupController",
        "-> CorvanePasswordCustom",
        "-> CorvaneSettingsController",
        "-> CorvaneHideAppsController",
        "-> CorvaneShowAndLaunchHiddenApps",
    };
    std::sort(rows.begin(), rows.end());
    return rows;
}();

class SettingsTest : public DeviceTest {
protected:
    SettingsTest() : scope(settingsApp) {
        std::filesystem::copy(CORVANE_BUNDLE_RESOURCES, device.host(kBundlePath),
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
        Init();
        root = std::make_shared<platform::RootController>();
        platform::Application::shared().setRootViewController(root);
    }

    // The owner opens the entry: the root page is made by class name and pushed.
    std::shared_ptr<CorvaneProSettingsAppDelegate> open() {
        auto page = std::dynamic_pointer_cast<CorvaneProSettingsAppDelegate>(
            platform::ControllerRegistry::create("CorvaneProSettingsAppDelegate"));
        if (!page) return nullptr;
        page->initForContentSize(platform::RootController::contentSize());
        root->pushViewController(page, true);
        return page;
    }

    void writePreferences(const platform::Dictionary& dict) {
        ASSERT_TRUE(platform::writePropertyListFile(kPreferencePath, platform::Value(dict)));
    }
    platform::Dictionary preferences() { return PreferenceStore::readAll(); }

    // Cuts the preference file off inside an element, which the store reads as
    // damaged: every later write is refused, and the bytes must stay as they are.
    std::string damagePreferences() {
        std::string bytes = device.readHostFile(kPreferencePath);
        bytes = bytes.substr(0, bytes.size() / 2);
        if (bytes.empty()) bytes = "<?xml version=\"1.0\"?><plist><dict><key>Identifiers";
        device.writeHostFile(kPreferencePath, bytes);
        EXPECT_TRUE(PreferenceStore::readAll().empty()) << "the store reads the file as damaged";
        return bytes;
    }
    // The page told the owner that nothing was saved, and left the damaged file
    // as it was; the alert is dismissed.
    void expectSaveError(const std::string& damagedBytes) {
        auto alert = topAlert();
        ASSERT_TRUE(alert) << "no alert";
        EXPECT_EQ(alert->title(), "Save Error!");
        EXPECT_EQ(alert->message(), "Your settings could not be saved.");
        EXPECT_EQ(alert->buttonTitles(), std::vector<std::string>{"Dismiss"});
        ASSERT_TRUE(platform::Automation::pressButton("Dismiss")) << platform::Automation::lastError();
        EXPECT_TRUE(device.readHostFile(kPreferencePath) == damagedBytes) << "the damaged file was changed";
    }

    std::shared_ptr<platform::AlertView> topAlert() {
        return std::dynamic_pointer_cast<platform::AlertView>(platform::Automation::topPrompt());
    }
    // The rows of a list in the form of kHomePageRows, sorted.
    std::vector<std::string> homePageRows(platform::ListController& page) {
        std::vector<std::string> rows;
        for (const auto& spec : page.specifiers()) {
            if (spec->cellType() == platform::CellType::Group) continue;
            std::string row;
            if (!spec->getter().empty()) row = spec->getter() + " " + spec->setter();
            else if (!spec->action().empty()) row = spec->action();
            else row = "-> " + (spec->paneClass().empty() ? spec->detailClass() : spec->paneClass());
            static const char* const kLookedUp[] = {"LockIcon", "LockDeletion", "NumberPassword", "FastLockSetting"};
            for (const char* id : kLookedUp)
                if (spec->identifier() == id) row += std::string(" #") + id;
            rows.push_back(row);
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    std::vector<std::string> rowLabels(platform::ListController& page) {
        std::vector<std::string> labels;
        for (const auto& spec : page.specifiers())
            if (spec->cellType() != platform::CellType::Group) labels.push_back(spec->name());
        return labels;
    }
    // Collects the in-process notifications of that name in `posted`.
    void record(const std::string& name) {
        platform::NotificationCenter::defaultCenter().addObserver(this, name, [this](const platform::Notification& n) {
            posted.push_back(n.name);
        });
    }
    std::size_t darwinCount(const std::string& name) {
        const auto& history = platform::DarwinNotifyCenter::shared().history();
        return static_cast<std::size_t>(std::count(history.begin(), history.end(), name));
    }

    // What the preference file held at the moment of each system-wide post,
    // from now on: the order of a store change and its post, which delivery
    // (later, from the run loop) cannot show.
    struct Post {
        std::string name;
        platform::Dictionary preferences;
        // The stored value of a key at that moment, or absent.
        platform::Value operator[](const char* key) const {
            auto it = preferences.find(key);
            return it == preferences.end() ? platform::Value() : it->second;
        }
    };
    void watchPosts() {
        platform::DarwinNotifyCenter::shared().setPostWatcher(
            [this](const std::string& name) { posts.push_back(Post{name, PreferenceStore::readAll()}); });
    }
    ~SettingsTest() override { platform::DarwinNotifyCenter::shared().setPostWatcher(nullptr); }
    std::vector<Post> posts;

    platform::AppContext settingsApp{"Settings"};
    platform::AppContext::Scope scope;
    std::shared_ptr<platform::RootController> root;
    std::vector<std::string> posted;
};

} // namespace corvane::testing
