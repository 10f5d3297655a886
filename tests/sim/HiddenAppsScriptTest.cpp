// Hidden applications through the driver, as a person's script runs them: hide
// Notes, launch it from "Launch Hidden Apps", show it again; what the tiles, the
// home-screen companion, the preference file and the pictures show on the way.
// Also a hidden application that has left the catalogue, the companion's
// launches and the wallpaper a device is started with.

#include "sim/Driver.h"

#include "platform/foundation/DarwinNotifyCenter.h"
#include "platform/foundation/PropertyList.h"
#include "platform/uikit/Image.h"
#include "support/DriverScriptTest.h"
#include "support/SimScripts.h"
#include "support/TestDevice.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using platform::Array;
using platform::Dictionary;
using platform::Value;

constexpr const char* kPreferences = "/var/mobile/Library/Preferences/com.zelt.corvane.lite.iPad.plist";
constexpr const char* kWallpaper = "/var/mobile/Library/CorvaneLiteiPad/SavedWallpaper.png";

// Setup, then the hide page with its first-opening warning dismissed.
const std::string kSetupThenHidePage = std::string(corvane::testing::kFirstSetupScript) +
                                       "tap \"Hide Applications\"\nwait 1.5\npress \"Dismiss\"\n";

Value record(const std::string& name, const std::string& id) {
    return Value(Dictionary{{"AppName", name}, {"BundleID", id}, {"IsFolder", false}});
}

class HiddenAppsScriptTest : public corvane::testing::DriverScriptTest {
protected:
    void writeCatalogue(const std::string& hostPath, const Array& records) {
        std::ofstream(hostPath, std::ios::binary | std::ios::trunc)
            << platform::serializePropertyList(Value(Dictionary{{"ApplicationData", records}}));
    }
};

TEST_F(HiddenAppsScriptTest, HideNotesLaunchItThenShowItAgain) {
    auto driver = makeDriver();
    ASSERT_EQ(run(*driver, kSetupThenHidePage + "enforcer\n", {"icon: Notes", "ERROR"}), "icon: Notes\n");

    // Only applications: no folder, none of the system's own.
    std::string page = run(*driver, "screen\n", {"page:", "tile:"});
    EXPECT_TRUE(contains(page, "page: Hide Applications\n"));
    EXPECT_TRUE(contains(page, "tile: Music\ntile: Notes\ntile: Photos\n")) << page;
    for (const char* absent : {"tile: Games", "tile: Settings", "tile: Cydia"}) EXPECT_FALSE(contains(page, absent)) << absent;

    std::size_t mark = darwinMark();
    EXPECT_EQ(run(*driver, "tap \"Notes\"\nscreen\npress \"Hide\"\nscreen\n", {"sheet:", "buttons:", "tile: Notes", "tile: Photos"}),
              "tile: Notes\ntile: Photos\nsheet: Would you like to hide Notes?\nbuttons: 0 Hide | 1 Cancel\n"
              "tile: Notes [hidden]\ntile: Photos\n");
    EXPECT_EQ(darwinSince(mark), std::vector<std::string>{"zelt.corvanepro.relayout.screen"});
    // The whole record as the provider wrote it.
    Value notes(Dictionary{{"AppName", "Notes"}, {"BundleID", "com.apple.mobilenotes"},
                           {"IconPath", "/var/mobile/Library/Tesselo/Icons/com.apple.mobilenotes.png"}, {"IsFolder", false}});
    EXPECT_EQ(stored("HiddenApplications"), Value(Array{notes}));

    std::string home = run(*driver, "enforcer\n", {"home screen:", "icon:"});
    EXPECT_TRUE(contains(home, "home screen: 20 icons\n")) << home;
    EXPECT_FALSE(contains(home, "icon: Notes")) << "laid out again without it";
    EXPECT_TRUE(contains(home, "icon: Music\nicon: Photos\n"));

    // The launch page shows the hidden list and asks the companion to launch.
    mark = darwinMark();
    EXPECT_EQ(run(*driver, "back\ntap \"Launch Hidden Apps\"\nscreen\ntap \"Notes\"\nenforcer\n",
                  {"page:", "tile:", "launched:", "hud"}),
              "page: Launch Hidden Apps\ntile: Notes\nlaunched: com.apple.mobilenotes\n");
    EXPECT_EQ(pageLabels(*driver), std::vector<std::string>{"Notes"}) << "the tile's name, and no empty-list label";
    EXPECT_EQ(darwinSince(mark), std::vector<std::string>{"zelt.corvanepro.launch.hidden.app"});
    EXPECT_TRUE(stored("LaunchThenDeleteAppID").isAbsent()) << "the companion deletes the request";
    EXPECT_EQ(stored("UniversalPassword"), Value("1234")) << "and nothing else";
    EXPECT_EQ(stored("HiddenApplications"), Value(Array{notes}));

    // Shown again: the tile is whole, the list empty, the icon back.
    EXPECT_EQ(run(*driver, "back\ntap \"Hide Applications\"\nwait 1.5\nscreen\ntap \"Notes\"\npress \"Show\"\nscreen\n",
                  {"alert:", "sheet:", "tile: Notes"}),
              "tile: Notes [hidden]\ntile: Notes\n");
    EXPECT_EQ(stored("HiddenApplications"), Value(Array{}));
    home = run(*driver, "enforcer\n", {"home screen:", "icon: Notes", "launched:"});
    EXPECT_EQ(home, "home screen: 21 icons\nicon: Notes\nlaunched: com.apple.mobilenotes\n");

    // The launch page now says there is nothing hidden.
    EXPECT_EQ(run(*driver, "back\ntap \"Launch Hidden Apps\"\nscreen\n", {"tile:", "label:"}), "label: No Hidden Applications\n");
    leave(*driver);
}

TEST_F(HiddenAppsScriptTest, TheHomeScreenInFrontShowsItsIconsOnScreenAndInAPicture) {
    auto driver = makeDriver();
    std::string hidden = device.root() + "/hidden.png", shown = device.root() + "/shown.png";
    ASSERT_EQ(run(*driver, kSetupThenHidePage + "tap \"Notes\"\npress \"Hide\"\napp Home\nscreen\nshot \"" + hidden + "\"\n",
                  {"app:", "page:", "icon: M", "icon: N", "icon: P", "tile:", "shot:"}),
              "app: Home\npage: Home\nicon: Mail\nicon: Maps\nicon: Messages\nicon: Music\nicon: Photos\nshot: " +
                  hidden + "\n");
    // Going home closed the settings, as the home button does.
    ASSERT_EQ(run(*driver, "app Settings\nscreen\n", {"page:"}), "page: Settings\n");
    ASSERT_EQ(run(*driver, "open\ntype \"1234\"\npress \"Enter\"\ntap \"Hide Applications\"\nwait 1.5\ntap \"Notes\"\n"
                           "press \"Show\"\napp Home\nshot \"" + shown + "\"\n",
                  {"shot:", "ERROR"}),
              "shot: " + shown + "\n");

    auto before = platform::Image::imageWithContentsOfFile("/hidden.png");
    auto after = platform::Image::imageWithContentsOfFile("/shown.png");
    ASSERT_TRUE(before && after);
    EXPECT_EQ(before->size(), (platform::Size{768, 1024}));
    // Notes is the fourteenth icon: row 3, column 4 of the home screen's rows of five;
    // while it is hidden Photos takes its place. Beside the letter, the icon's own colour.
    // The home screen starts under the status bar, 20 points down.
    auto notesArea = [](platform::Image& picture) {
        cairo_surface_t* surface = picture.surface();
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        int stride = cairo_image_surface_get_stride(surface);
        const unsigned char* px = data + (20 + 40 + 2 * 130 + 36) * stride + (52 + 3 * 140 + 24 + 10) * 4;
        return std::vector<int>{px[0], px[1], px[2]};
    };
    EXPECT_NE(notesArea(*before), notesArea(*after)) << "the icon is drawn once it is shown again";
}

TEST_F(HiddenAppsScriptTest, AHiddenAppThatLeftTheCatalogueCanStillBeShownAgain) {
    std::string own = device.root() + "/own.plist";
    writeCatalogue(own, Array{record("Mail", "com.apple.mobilemail"), record("Notes", "com.apple.mobilenotes")});
    auto driver = makeDriver(own);
    ASSERT_EQ(run(*driver, kSetupThenHidePage + "tap \"Notes\"\npress \"Hide\"\n", {"ERROR"}), "");
    EXPECT_EQ(stored("HiddenApplications"), Value(Array{record("Notes", "com.apple.mobilenotes")}));

    // Notes is uninstalled: the provider no longer lists it.
    writeCatalogue(own, Array{record("Mail", "com.apple.mobilemail")});
    EXPECT_EQ(run(*driver, "back\ntap \"Hide Applications\"\nwait 1.5\nscreen\n", {"tile:", "alert:"}),
              "tile: Mail\ntile: Notes [hidden]\n");
    EXPECT_EQ(run(*driver, "tap \"Notes\"\npress \"Show\"\nscreen\n", {"tile:"}), "tile: Mail\ntile: Notes\n");
    EXPECT_EQ(stored("HiddenApplications"), Value(Array{}));

    // Launching an application that is not installed launches nothing; the request still goes.
    EXPECT_EQ(run(*driver, "store set LaunchThenDeleteAppID com.apple.mobilenotes\nnotify zelt.corvanepro.launch.hidden.app\n"
                           "enforcer\n",
                  {"launched:", "not launched:", "icon: Notes"}),
              "not launched: com.apple.mobilenotes (not installed)\n");
    EXPECT_TRUE(stored("LaunchThenDeleteAppID").isAbsent());
    leave(*driver);
}

TEST_F(HiddenAppsScriptTest, TheCompanionReadsTheHiddenListWhenTheDeviceStartsAndNeverDamagesTheFile) {
    {
        auto driver = makeDriver();
        ASSERT_EQ(run(*driver, kSetupThenHidePage + "tap \"Notes\"\npress \"Hide\"\n", {"ERROR"}), "");
        leave(*driver);
    }
    auto driver = makeDriver();
    EXPECT_EQ(run(*driver, "enforcer\n", {"icon: Notes", "icon: Music"}), "icon: Music\n");

    // A request the companion cannot read is left where it is, whole.
    device.writeHostFile(kPreferences, "<plist><dict><key>LaunchThenDeleteAppID</key>");
    EXPECT_EQ(run(*driver, "notify zelt.corvanepro.launch.hidden.app\nnotify zelt.corvanepro.relayout.screen\nenforcer\n",
                  {"launched:", "icon: Notes"}),
              "icon: Notes\n")
        << "no hidden list to read: nothing hidden";
    EXPECT_EQ(device.readHostFile(kPreferences), "<plist><dict><key>LaunchThenDeleteAppID</key>");
}

TEST_F(HiddenAppsScriptTest, WallpaperIsInstalledInANewOrExistingFolderAndShownBehindTheGrids) {
    std::string png = std::string(CORVANE_SOURCE_DIR) + "/settings/resources/CorvaneLock2.png";
    std::string other = std::string(CORVANE_SOURCE_DIR) + "/settings/resources/CorvaneWarning.png";
    auto bytes = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    {
        auto driver = makeDriver("", png);
        EXPECT_EQ(device.readHostFile(kWallpaper), bytes(png));
    }
    {
        auto driver = makeDriver();
        EXPECT_EQ(device.readHostFile(kWallpaper), bytes(png)) << "kept when no wallpaper is given";
    }
    auto driver = makeDriver("", other);
    EXPECT_EQ(device.readHostFile(kWallpaper), bytes(other)) << "replaced in an existing folder";

    // Not a picture, a folder, a device, a missing file: an error, and the wallpaper stays.
    std::string text = device.root() + "/notes.txt";
    std::ofstream(text) << "not a picture";
    for (const std::string& bad : {text, device.root(), std::string("/dev/zero"), device.root() + "/missing.png"}) {
        SCOPED_TRACE(bad);
        driver.reset();
        EXPECT_THROW(makeDriver("", bad), std::runtime_error);
        EXPECT_EQ(device.readHostFile(kWallpaper), bytes(other));
    }
}

TEST_F(HiddenAppsScriptTest, AppHomeIsTheOnlyNewName) {
    auto driver = makeDriver();
    EXPECT_EQ(run(*driver, "app Home\nscreen\n", {"app:", "page:"}), "app: Home\npage: Home\n");
    EXPECT_TRUE(contains(run(*driver, "app home\n", {}), "usage: app Settings|Photos|Camera|Notes|Home"));
}

} // namespace
