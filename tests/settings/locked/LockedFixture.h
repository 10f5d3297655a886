#pragma once
// The Settings app with a catalogue and lock entries in place, and the two
// modal pages of locked applications opened the way the home page opens them:
// the host made by class name, the pane made and put inside it, the host
// presented over the Settings app's root controller.

#include "settings/root/SettingsFixture.h"

#include "platform/preferences/SetupController.h"
#include "platform/uikit/TableView.h"
#include "settings/store/Catalogue.h"
#include "settings/store/Records.h"

#include <cairo.h>

namespace corvane::testing {

inline platform::Value appRecord(const std::string& name, const std::string& id, const std::string& icon = "") {
    platform::Dictionary record{{"AppName", name}, {"BundleID", id}, {"IsFolder", false}};
    if (!icon.empty()) record["IconPath"] = platform::Value(icon);
    return platform::Value(record);
}
inline platform::Value folderRecord(const std::string& name, const std::string& id, const std::vector<std::string>& members) {
    platform::Array ids;
    for (const auto& m : members) ids.push_back(platform::Value(m));
    return platform::Value(platform::Dictionary{{"AppName", name}, {"BundleID", id}, {"IsFolder", true}, {"BundleIDs", ids}});
}
inline platform::Value lockEntry(const std::string& id, const std::string& password, bool isFolder = false) {
    return makeLockEntry(id, password, isFolder);
}

class LockedPagesTest : public SettingsTest {
protected:
    void writeCatalogue(const platform::Array& records) {
        ASSERT_TRUE(platform::writePropertyListFile(kCataloguePath, platform::Value(platform::Dictionary{{"ApplicationData", records}})));
    }
    // A small PNG icon at the device path.
    void writeIcon(const std::string& devicePath) {
        std::filesystem::create_directories(std::filesystem::path(device.host(devicePath)).parent_path());
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
        cairo_surface_write_to_png(s, device.host(devicePath).c_str());
        cairo_surface_destroy(s);
    }

    // Opens the host with its pane; the pane, or null.
    template <class Page>
    std::shared_ptr<Page> present(const std::string& hostClass, const std::string& paneClass) {
        auto host = std::dynamic_pointer_cast<platform::SetupController>(platform::ControllerRegistry::create(hostClass));
        EXPECT_TRUE(host) << hostClass << " is registered as a modal host";
        if (!host) return nullptr;
        auto page = std::dynamic_pointer_cast<Page>(platform::ControllerRegistry::create(paneClass));
        EXPECT_TRUE(page) << paneClass << " is registered";
        if (!page) return nullptr;
        host->initForContentSize(platform::RootController::contentSize());
        page->initForContentSize(platform::RootController::contentSize());
        host->setHostedController(page);
        root->presentViewController(host, true);
        return page;
    }
    bool presented(const char* hostClass) {
        return root->presentedViewController() && root->presentedViewController()->isKindOfClass(hostClass);
    }

    // The rows of a table by section, as their text.
    static std::vector<std::vector<std::string>> rowTexts(const platform::TableView& table) {
        std::vector<std::vector<std::string>> out;
        for (int s = 0; s < table.numberOfSections(); ++s) {
            out.emplace_back();
            for (int r = 0; r < table.numberOfRowsInSection(s); ++r)
                out.back().push_back(table.cellForRowAtIndexPath({s, r})->accessibilityLabel());
        }
        return out;
    }
    platform::Value stored(const char* key) {
        auto prefs = preferences();
        auto it = prefs.find(key);
        return it == prefs.end() ? platform::Value() : it->second;
    }
    std::vector<std::string> darwinSince(std::size_t from) {
        const auto& h = platform::DarwinNotifyCenter::shared().history();
        return {h.begin() + static_cast<long>(std::min(from, h.size())), h.end()};
    }
};

} // namespace corvane::testing
