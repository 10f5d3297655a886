#pragma once
// A device driven by scripts, as a person's script drives it: a driver on the
// test's own device folder, the lines of the kinds a test looks at, what the
// preference file holds and which system-wide names were posted.

#include "platform/foundation/AppContext.h"
#include "platform/foundation/DarwinNotifyCenter.h"
#include "platform/foundation/PropertyList.h"
#include "platform/preferences/RootController.h"
#include "platform/uikit/Label.h"
#include "sim/Driver.h"
#include "sim/SimDevice.h"
#include "support/TestDevice.h"

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace corvane::testing {

class DriverScriptTest : public DeviceTest {
protected:
    std::unique_ptr<sim::Driver> makeDriver(const std::string& catalogue = "", const std::string& wallpaper = "") {
        sim::SimDeviceOptions options;
        options.folder = device.root();
        options.cataloguePath = catalogue;
        options.wallpaperPath = wallpaper;
        return std::make_unique<sim::Driver>(options);
    }

    // Runs the script; the lines it printed that start with one of the kinds, or
    // "ERROR " and what the driver said.
    static std::string run(sim::Driver& driver, const std::string& script, std::initializer_list<const char*> kinds) {
        std::istringstream in(script);
        std::ostringstream out, err;
        if (driver.runScript(in, "test.script", out, err) != 0) return "ERROR " + err.str();
        std::istringstream lines(out.str());
        std::string kept;
        for (std::string line; std::getline(lines, line);)
            for (const char* kind : kinds)
                if (line.rfind(kind, 0) == 0) {
                    kept += line + "\n";
                    break;
                }
        return kept;
    }

    // A key of the preference file; absent when the file or the key is.
    static platform::Value stored(const char* key) {
        auto prefs = platform::readDictionaryFile("/var/mobile/Library/Preferences/com.zelt.corvane.lite.iPad.plist");
        if (!prefs || !prefs->count(key)) return {};
        return prefs->at(key);
    }

    static std::size_t darwinMark() { return platform::DarwinNotifyCenter::shared().history().size(); }
    // The system-wide names posted since the mark.
    static std::vector<std::string> darwinSince(std::size_t mark) {
        const auto& h = platform::DarwinNotifyCenter::shared().history();
        return {h.begin() + static_cast<long>(std::min(mark, h.size())), h.end()};
    }

    // The texts of the labels a person sees on the Settings app's page in
    // front (not hidden, not transparent), in view order; a page's own words
    // beside its rows and tiles.
    static std::vector<std::string> pageLabels(sim::Driver& driver) {
        std::vector<std::string> texts;
        platform::AppContext::Scope scope(driver.device().app("Settings"));
        platform::RootController* root = platform::RootController::shared();
        auto page = root ? root->topViewController() : nullptr;
        if (!page || !page->isViewLoaded()) return texts;
        collectLabels(*page->view(), texts);
        return texts;
    }
    static void collectLabels(platform::View& view, std::vector<std::string>& texts) {
        if (view.isHidden() || view.alpha() < 0.01) return;
        if (auto* label = dynamic_cast<platform::Label*>(&view)) texts.push_back(label->text());
        for (const auto& child : view.subviews()) collectLabels(*child, texts);
    }

    static bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

    // The owner leaves the Settings app: every page closes and lets go of its
    // tiles, which hold it while it is open.
    static void leave(sim::Driver& driver) { EXPECT_EQ(run(driver, "background\nscreen\n", {"tile:"}), ""); }
};

} // namespace corvane::testing
