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

// The home page's rows in order, groups left out.
inline const std::vector<std::string> kHomePageRows = {
    "Enable Corvane",     "Ask for Password",   "Enable on Phone",    "Lock Icons",         "Lock Deletion",
    "Fast Lock",          "All Applications",   "All Locked Applications", "Custom Passwords", "Hide Applications",
    "Launch Hidden Apps", "Lock All",           "Unlock All",         "Other Settings",     "Numeric Password",
    "Change Password",    "Change Safety Word", "Show Password"};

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

    std::shared_ptr<platform::AlertView> topAlert() {
        return std::dynamic_pointer_cast<platform::AlertView>(platform::Automation::topPrompt());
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

    platform::AppContext settingsApp{"Settings"};
    platform::AppContext::Scope scope;
    std::shared_ptr<platform::RootController> root;
    std::vector<std::string> posted;
};

} // namespace corvane::testing
