/*
 * Fixture for the hide and launch page tests. Each test starts with the app in portrait and a
 * universal password of "1234" stored. Each test ends with this object no longer observing
 * notifications and the navigation stack back at its root. Helpers build application and folder
 * records and write them under "ApplicationData" as the catalogue. They also read and write single
 * preference keys, push pages made by class name, collect a page's tiles, and slice the Darwin
 * notification history from a mark.
 */
#pragma once
// A Settings app with a password set, in portrait, for the hide and launch pages:
// records, a catalogue written as the provider leaves it, the preference file,
// and the pages opened by the class names of the home page's rows.

#include "settings/root/SettingsFixture.h"

#include "platform/automation/Automation.h"
#include "platform/foundation/DarwinNotifyCenter.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PropertyList.h"
#include "platform/preferences/ControllerRegistry.h"
#include "platform/preferences/RootController.h"
#include "platform/uikit/Application.h"
#include "settings/grid/AppsCustomView.h"
#include "settings/store/Catalogue.h"
#include "settings/store/PreferenceStore.h"
#include "settings/store/Records.h"

#include <filesystem>

namespace corvane::testing {

class HiddenPagesTest : public SettingsTest {
protected:
    void SetUp() override {
        platform::Application::shared().rotateTo(platform::InterfaceOrientation::Portrait);
        PreferenceStore::writeDictToSave(platform::Dictionary{{"UniversalPassword", "1234"}});
    }
    // Once this object stops observing, notifications posted after the test no longer reach a
    // fixture that gtest is about to destroy.
    void TearDown() override {
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        // Closing the pages lets their tiles go, which hold them.
        root->popToRootViewControllerAnimated(false);
    }

    // With no icon given, the path is built from the identifier, so app("Mail", "id4") gets
    // "/icons/id4.png"; a given path is used as it stands.
    static platform::Value app(const std::string& name, const std::string& id, const std::string& icon = "") {
        return platform::Value(platform::Dictionary{
            {"AppName", name}, {"BundleID", id}, {"IconPath", icon.empty() ? "/icons/" + id + ".png" : icon},
            {"IsFolder", false}});
    }
    static platform::Value folder(const std::string& name) {
        return platform::Value(platform::Dictionary{
            {"AppName", name}, {"BundleID", name}, {"IsFolder", true}, {"BundleIDs", platform::Array{platform::Value("x")}}});
    }
    // Records "App B", "App C", ... given in reverse order.
    static platform::Array apps(int count) {
        platform::Array records;
        // Counting down with the letter 'A' + i, apps(3) gives App D/id3, App C/id2, App B/id1. A
        // count of 0 or less gives an empty array, and a count above 25 runs past 'Z'.
        for (int i = count; i >= 1; --i)
            records.push_back(app("App " + std::string(1, char('A' + i)), "id" + std::to_string(i)));
        return records;
    }

    // A fatal assertion inside a helper returns only from the helper, so a failed write is
    // recorded but the calling test keeps running.
    void writeCatalogue(const platform::Array& records) {
        ASSERT_TRUE(platform::writePropertyListFile(kCataloguePath,
                                                    platform::Value(platform::Dictionary{{"ApplicationData", records}})));
    }
    // The directory must exist before the copy. copy_file with default options throws if the
    // wallpaper is already there, so this runs once per device state.
    void installWallpaper() {
        std::filesystem::create_directories(device.host("/var/mobile/Library/CorvaneLiteiPad"));
        std::filesystem::copy_file(std::string(CORVANE_SOURCE_DIR) + "/settings/resources/CorvaneLock2.png",
                                   device.host(kWallpaperPath));
    }
    void store(const char* key, const platform::Value& value) {
        PreferenceStore::writeDictToSave(platform::Dictionary{{key, value}});
    }
    platform::Value stored(const char* key) { return PreferenceStore::getObjectWithKey(std::string(key), false); }

    // The page is sized before it is pushed. An unknown class, or one that is not a Page, fails
    // the expectation and yields null, which callers must check.
    template <class Page>
    std::shared_ptr<Page> openPage(const char* className) {
        auto page = std::dynamic_pointer_cast<Page>(platform::ControllerRegistry::create(className));
        EXPECT_TRUE(page) << "the home page's row makes " << className;
        if (!page) return nullptr;
        page->initForContentSize(platform::RootController::contentSize());
        root->pushViewController(page, true);
        return page;
    }

    static std::string nameOf(const AppsCustomView& tile) {
        const std::string* name = stringField(tile.appDictionary(), kAppName);
        return name ? *name : std::string();
    }
    // The tiles in the page's scroll view, in child order.
    static std::vector<AppsCustomView*> tilesIn(platform::View& scroll) {
        std::vector<AppsCustomView*> tiles;
        for (const auto& child : scroll.subviews())
            if (auto* tile = dynamic_cast<AppsCustomView*>(child.get())) tiles.push_back(tile);
        return tiles;
    }
    std::shared_ptr<platform::PromptView> top() { return platform::Application::shared().topPrompt(); }
    void tap(const std::string& text) { ASSERT_TRUE(platform::Automation::tap(text)) << platform::Automation::lastError(); }
    void press(const std::string& title) {
        ASSERT_TRUE(platform::Automation::pressButton(title)) << platform::Automation::lastError();
    }
    // The start is clamped to the history's size, so a mark past the end yields an empty list.
    // With five names and a mark of 3, the last two come back.
    std::vector<std::string> darwinSince(std::size_t from) {
        const auto& h = platform::DarwinNotifyCenter::shared().history();
        return {h.begin() + static_cast<long>(std::min(from, h.size())), h.end()};
    }
    std::size_t darwinMark() { return platform::DarwinNotifyCenter::shared().history().size(); }
};

} // namespace corvane::testing
