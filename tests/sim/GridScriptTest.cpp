// The application grid through the driver, as a person's script runs it: open
// "All Applications", wait for the provider, lock and unlock Photos, lock the
// demo folder with "LockAllFolder" off and on; what the screen, the enforcer,
// the system-wide names, the preference file and a screenshot show on the way.

#include "sim/Driver.h"

#include "platform/foundation/DarwinNotifyCenter.h"
#include "platform/foundation/PropertyList.h"
#include "platform/preferences/RootController.h"
#include "platform/uikit/Image.h"
#include "support/DriverScriptTest.h"
#include "support/SimScripts.h"
#include "support/TestDevice.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

using platform::Array;
using platform::Dictionary;
using platform::Value;

const std::string kSetupThenGrid = std::string(corvane::testing::kFirstSetupScript) + "tap \"All Applications\"\n";

Value lock(const std::string& id, bool isFolder = false) {
    return Value(Dictionary{{"BundleID", id}, {"Password", "1234"}, {"IsFolder", isFolder}});
}
Value strings(std::initializer_list<const char*> items) {
    Array out;
    for (const char* s : items) out.push_back(Value(s));
    return Value(out);
}

class GridScriptTest : public corvane::testing::DriverScriptTest {
protected:
    using DriverScriptTest::run;
    static std::string run(sim::Driver& driver, const std::string& script) {
        return run(driver, script, {"tile:", "hud", "progress:", "sheet:", "alert:", "enforcer:", "locked:", "last change:"});
    }
};

TEST_F(GridScriptTest, LockAndUnlockPhotosThenTheFolderWithAndWithoutLockAllFolder) {
    auto driver = makeDriver();
    EXPECT_EQ(run(*driver, kSetupThenGrid + "screen\nwait 0.5\nscreen\n"),
              "hud: Please Wait... Loading Applications\nhud-label: Initializing...\nprogress: 0.18\n"
              "hud: Please Wait... Loading Applications\nhud-label: Updating Database...\nprogress: 0.4\n");

    std::string grid = run(*driver, "wait 1\nscreen\n");
    // Sorted by name with character codes: "iBooks" after every capital.
    EXPECT_EQ(grid.substr(0, grid.find("tile: Calendar")), "tile: App Store\n");
    EXPECT_TRUE(contains(grid, "tile: Cydia [warning]\n"));
    EXPECT_TRUE(contains(grid, "tile: Settings [warning]\n"));
    EXPECT_TRUE(contains(grid, "tile: Videos\ntile: iBooks\n")) << grid;
    EXPECT_FALSE(contains(grid, "hud")) << "the overlay is gone";
    EXPECT_TRUE(contains(grid, "tile: Games\n"));

    std::size_t mark = darwinMark();
    EXPECT_EQ(run(*driver, "tap \"Photos\"\nscreen\npress \"Lock\"\nscreen\nenforcer\n", {"sheet:", "tile: Photos", "tile: Camera", "enforcer:", "locked:", "last change:"}),
              "tile: Camera\ntile: Photos\nsheet: Would you like to lock Photos?\n"
              "tile: Camera\ntile: Photos [locked]\n"
              "enforcer: 1 locked\nlocked: com.apple.mobileslideshow (universal password)\n"
              "last change: locked com.apple.mobileslideshow\n");
    EXPECT_EQ(darwinSince(mark), (std::vector<std::string>{"zelt.corvanepro.reload.locked.icons", "zelt.cvp.reload.photo.camera"}));
    EXPECT_EQ(stored("Identifiers"), Value(Array{lock("com.apple.mobileslideshow")}));
    EXPECT_EQ(stored("TempUnlock"), Value(false));
    EXPECT_EQ(stored("TempAppCheck"), strings({"com.apple.mobileslideshow"}));

    EXPECT_EQ(run(*driver, "tap \"Photos\"\npress \"Unlock\"\nscreen\nenforcer\n", {"tile: Photos", "enforcer:", "locked:", "last change:"}),
              "tile: Photos\nenforcer: 0 locked\nlast change: unlocked com.apple.mobileslideshow\n");
    EXPECT_EQ(stored("Identifiers"), Value(Array{}));
    EXPECT_EQ(stored("TempUnlock"), Value(true));

    // The demo folder is named by its title, so its tile shows the lock it gets.
    EXPECT_EQ(run(*driver, "store set LockAllFolder false\ntap \"Games\"\npress \"Lock\"\nscreen\n", {"tile: Games", "tile: Chess"}),
              "tile: Chess\ntile: Games [locked]\n");
    EXPECT_EQ(stored("Identifiers"), Value(Array{lock("Games", true)}));
    EXPECT_EQ(stored("TempAppCheck"), strings({"Games"}));

    run(*driver, "tap \"Games\"\npress \"Unlock\"\nstore set LockAllFolder true\ntap \"Games\"\npress \"Lock\"\n");
    EXPECT_EQ(stored("Identifiers"),
              Value(Array{lock("Games", true), lock("com.zelt.demo.chess"), lock("com.apple.gamecenter")}));
    EXPECT_EQ(stored("TempAppCheck"), strings({"Games", "com.zelt.demo.chess", "com.apple.gamecenter"}));
    EXPECT_EQ(run(*driver, "enforcer\n", {"enforcer:"}), "enforcer: 3 locked\n");

    // The members' tiles are not told: only the folder's name goes out with the change.
    std::string after = run(*driver, "screen\n", {"tile: Chess", "tile: Game Center", "tile: Games"});
    EXPECT_EQ(after, "tile: Chess\ntile: Game Center\ntile: Games [locked]\n");

    run(*driver, "tap \"Games\"\npress \"Unlock\"\n");
    EXPECT_EQ(stored("Identifiers"), Value(Array{}));
    leave(*driver);
}

TEST_F(GridScriptTest, ShotIsAPictureOfTheScreenWithTheSheet) {
    auto driver = makeDriver();
    std::string file = device.root() + "/grid.png";
    EXPECT_EQ(run(*driver, kSetupThenGrid + "wait 2\ntap \"Notes\"\nshot \"" + file + "\"\n",
                  {"shot:"}),
              "shot: " + file + "\n");
    // The file lies in the device folder, so the platform's decoder reads it by device path.
    auto picture = platform::Image::imageWithContentsOfFile("/grid.png");
    ASSERT_TRUE(picture) << "a PNG file";
    EXPECT_EQ(picture->size(), (platform::Size{768, 1024})) << "the screen in points, bars included";

    run(*driver, "press \"Cancel\"\nrotate landscape\nshot \"" + file + "\"\n");
    auto turned = platform::Image::imageWithContentsOfFile("/grid.png");
    ASSERT_TRUE(turned);
    EXPECT_EQ(turned->size(), (platform::Size{1024, 768}));

    EXPECT_TRUE(contains(run(*driver, "shot /no/such/folder/x.png\n"), "ERROR"));
    leave(*driver);
}

TEST_F(GridScriptTest, ShotWithoutAnAbsolutePathWritesIntoTheDeviceFolder) {
    auto driver = makeDriver();
    const std::string shots = device.root() + "/shots/";
    struct Case {
        std::string line, printed;
    };
    for (const Case& c : {Case{"shot", "shot: " + shots + "shot-1.png"}, Case{"shot", "shot: " + shots + "shot-2.png"},
                          Case{"shot grid.png", "shot: " + shots + "grid.png"},
                          Case{"shot pictures/Grid.PNG", "shot: " + shots + "pictures/Grid.PNG"}}) {
        EXPECT_EQ(run(*driver, c.line + "\n", {"shot:"}), c.printed + "\n") << c.line;
        EXPECT_TRUE(std::filesystem::is_regular_file(c.printed.substr(6))) << c.line;
    }
    for (const char* line : {"shot grid.jpg", "shot grid", "shot .png", "shot a b.png"})
        EXPECT_TRUE(contains(run(*driver, std::string(line) + "\n"), "ERROR")) << line << ": only a .png name is taken";
    EXPECT_FALSE(std::filesystem::exists(device.root() + "/shots/grid.jpg"));
    leave(*driver);
}

TEST_F(GridScriptTest, ShotKeepsALongNameInsideItsTile) {
    // A name far too wide for its tile, beside a neighbour: the label shrinks and is
    // cut short as a label on the device is, and never runs into the next tile.
    std::string own = device.root() + "/own.plist";
    Dictionary catalogue{{"ApplicationData", Array{Value(Dictionary{{"AppName", "A" + std::string(60, 'W')}, {"BundleID", "a"}}),
                                                   Value(Dictionary{{"AppName", "B"}, {"BundleID", "b"}})}}};
    std::ofstream(own, std::ios::binary) << platform::serializePropertyList(Value(catalogue));
    auto driver = makeDriver(own);
    std::string file = device.root() + "/long.png";
    // Time enough for the provider and the tiles' fade-in.
    ASSERT_EQ(run(*driver, kSetupThenGrid + "wait 3\nshot \"" + file + "\"\n", {"shot:", "alert:", "sheet:"}),
              "shot: " + file + "\n");
    auto picture = platform::Image::imageWithContentsOfFile("/long.png");
    ASSERT_TRUE(picture);

    cairo_surface_t* surface = picture->surface();
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    ASSERT_TRUE(data);
    auto brightest = [&](int x0, int x1, int y0, int y1) {
        int most = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const unsigned char* px = data + y * stride + x * 4;
                most = std::max({most, int(px[0]), int(px[1]), int(px[2])});
            }
        return most;
    };
    // The name's row, in the detail pane (from x 320) under the status and
    // navigation bars: tile one spans x 10 to 82 of the page, tile two starts at 103.
    const int left = 320, top = 20 + 44 + 10 + 72, bottom = top + 17;
    EXPECT_GT(brightest(left + 10, left + 82, top, bottom), 200) << "the name is drawn";
    EXPECT_LT(brightest(left + 84, left + 102, top, bottom), 150) << "nothing of it between the tiles";
    leave(*driver);
}

TEST_F(GridScriptTest, APersonsOwnCatalogueAndTheLoadingErrorWithoutOne) {
    std::string own = device.root() + "/own.plist";
    Dictionary catalogue{{"ApplicationData", Array{Value(Dictionary{{"AppName", "Zoo"}, {"BundleID", "z.oo"}}),
                                                   Value(Dictionary{{"AppName", "apple"}, {"BundleID", "a.pple"}}),
                                                   Value("not a record")}}};
    std::ofstream(own, std::ios::binary) << platform::serializePropertyList(Value(catalogue), platform::PropertyListFormat::Binary);
    auto driver = makeDriver(own);
    EXPECT_EQ(run(*driver, kSetupThenGrid + "wait 2\nscreen\n", {"tile:"}), "tile: Zoo\ntile: apple\n");

    std::remove(own.c_str());
    EXPECT_EQ(run(*driver, "back\ntap \"All Applications\"\nwait 2\nscreen\n", {"tile:", "alert:"}),
              "alert: Loading Error\n");
    leave(*driver);
}

// A script may end with a grid page open. When the driver goes, the device goes
// off as a person leaves it: Settings goes to the background and the bundle
// closes its pages, so the page and its tiles, which hold it, are let go (under
// the address sanitizer a page left behind is also reported as a leak). The
// bundle loads once per process, so each page has a test of its own.
void expectClosedWhenTheDriverGoes(const corvane::testing::TestDevice& device, const std::string& page) {
    std::weak_ptr<platform::ViewController> open;
    std::weak_ptr<platform::View> firstTile;
    {
        sim::SimDeviceOptions options;
        options.folder = device.root();
        sim::Driver driver(options);
        std::istringstream in(std::string(corvane::testing::kFirstSetupScript) + "tap \"" + page + "\"\nwait 2\n");
        std::ostringstream out, err;
        ASSERT_EQ(driver.runScript(in, "open.script", out, err), 0) << err.str();
        platform::AppContext::Scope scope(driver.device().app("Settings"));
        auto top = platform::RootController::shared()->topViewController();
        ASSERT_EQ(top->navigationItem().title, page);
        open = top;
        std::function<void(const std::shared_ptr<platform::View>&)> find = [&](const std::shared_ptr<platform::View>& view) {
            if (!firstTile.expired()) return;
            if (view->isKindOfClass("AppsCustomView")) firstTile = view;
            for (const auto& child : view->subviews()) find(child);
        };
        find(top->view());
        ASSERT_FALSE(firstTile.expired()) << "the page shows tiles";
    }
    EXPECT_TRUE(open.expired()) << "the page outlived the device";
    EXPECT_TRUE(firstTile.expired()) << "a tile outlived the device";
}

TEST_F(GridScriptTest, AGridLeftOpenAtTheEndIsClosedWhenTheDriverGoes) {
    expectClosedWhenTheDriverGoes(device, "All Applications");
}

TEST_F(GridScriptTest, AHidePageLeftOpenAtTheEndIsClosedWhenTheDriverGoes) {
    expectClosedWhenTheDriverGoes(device, "Hide Applications");
}

} // namespace
