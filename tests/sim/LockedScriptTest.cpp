// Locked applications and custom passwords through the driver, as a person's
// script runs them: locking in the grid, new passwords given to two of the
// applications, what the list, the grid, the preference file and the guard show
// then; unlocking a folder from the list with "LockAllFolder" on; and a
// catalogue of 300 applications scrolled to its last tile.

#include "sim/Driver.h"

#include "platform/foundation/PropertyList.h"
#include "platform/uikit/Image.h"
#include "support/DriverScriptTest.h"
#include "support/SimScripts.h"
#include "support/TestDevice.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

using platform::Array;
using platform::Dictionary;
using platform::Value;

class LockedScriptTest : public corvane::testing::DriverScriptTest {
protected:
    using DriverScriptTest::run;
    static std::string run(sim::Driver& driver, const std::string& script) {
        return run(driver, script, {"page:", "section:", "row:", "alert:", "scroll:", "confirmed:", "moved:"});
    }
    static Value entry(const char* id, const char* password, bool folder = false) {
        return Value(Dictionary{{"BundleID", id}, {"Password", password}, {"IsFolder", folder}});
    }
    static Value strings(std::initializer_list<const char*> items) {
        Array out;
        for (const char* s : items) out.push_back(Value(s));
        return Value(out);
    }
};

// Setup, then Photos, Notes, Safari and the folder Games locked in the grid.
const std::string kLockFourInTheGrid = std::string(corvane::testing::kFirstSetupScript) + R"(
tap "All Applications"
wait 2
tap "Photos"
press "Lock"
tap "Notes"
press "Lock"
tap "Safari"
press "Lock"
tap "Games"
press "Lock"
back
)";

TEST_F(LockedScriptTest, TwoApplicationsGetANewPasswordThatTheListTheGridAndTheGuardFollow) {
    auto driver = makeDriver();
    ASSERT_EQ(run(*driver, kLockFourInTheGrid + R"(
tap "Custom Passwords"
wait 0.1
type "1234"
press "Enter"
wait 0.2
screen
tap "Add New Password"
type "5678"
press "Create"
wait 0.2
move "Photos" to 1 0
move "Notes" to 1 0
move "Safari" to 0 0
screen
tap "Save"
wait 0.1
)"),
              "page: Custom Passwords\n"
              "section:\n"
              "row: Add New Password\n"
              "section: 1234\n"
              "row: Games\n"
              "row: Notes\n"
              "row: Photos\n"
              "row: Safari\n"
              "moved: Photos to 1 0\n"
              "moved: Notes to 1 0\n"
              "moved: Safari to 2 1\n"
              "page: Custom Passwords\n"
              "section:\n"
              "row: Add New Password\n"
              "section: 5678\n"
              "row: Notes\n"
              "row: Photos\n"
              "section: 1234\n"
              "row: Games\n"
              "row: Safari\n");

    EXPECT_EQ(stored("Identifiers"), Value(Array{entry("com.apple.mobileslideshow", "5678"), entry("com.apple.mobilenotes", "5678"),
                                                 entry("com.apple.mobilesafari", "1234"), entry("Games", "1234", true)}));
    EXPECT_EQ(stored("CustomPasswords"), strings({"1234", "5678"}));

    EXPECT_EQ(run(*driver, "screen\ntap \"All Locked Applications\"\nscreen\ntap \"Done\"\n"),
              "page: Corvane Lite\n"
              "scroll: 0 of 1178\n" // taller than the portrait pane
              "section: Corvane\n"
              "row: Enable Corvane [on]\nrow: Ask for Password [on]\nrow: Enable on Phone [off]\nrow: Lock Icons [off]\n"
              "row: Lock Deletion [off]\nrow: Fast Lock [on]\n"
              "section: Applications\n"
              "row: All Applications\nrow: All Locked Applications\nrow: Custom Passwords\nrow: Hide Applications\n"
              "row: Launch Hidden Apps\nrow: Lock All\nrow: Unlock All\n"
              "section: Settings\n"
              "row: Other Settings\n"
              "section: Password\n"
              "row: Numeric Password [on]\nrow: Change Password\nrow: Change Safety Word\nrow: Show Password\n"
              "page: All Locked Applications\n"
              "section:\n"
              "row: Games [locked]\n"
              "row: Notes [locked] [custom]\n"
              "row: Photos [locked] [custom]\n"
              "row: Safari [locked]\n");
    std::string grid = run(*driver, "tap \"All Applications\"\nwait 2\npress \"Dismiss\"\nscreen\nback\n", {"tile: Notes", "tile: Photos", "tile: Safari"});
    EXPECT_EQ(grid, "tile: Notes [locked] [custom]\ntile: Photos [locked] [custom]\ntile: Safari [locked]\n");

    // The guard asks for Photos' own password: the universal one no longer opens it.
    EXPECT_EQ(run(*driver, "app Photos\npick library\ntype \"1234\"\nscreen\npress \"Cancel\"\n", {"alert:"}), "alert: Photos\n");
    EXPECT_EQ(run(*driver, "pick library\ntype \"5678\"\nscreen\n", {"alert:", "presented:"}),
              "presented: image picker (library)\n");
}

TEST_F(LockedScriptTest, UnlockingTheFolderFromTheListWithLockAllFolderOnTakesItsMembers) {
    auto driver = makeDriver();
    ASSERT_EQ(run(*driver, std::string(corvane::testing::kFirstSetupScript) + R"(
store set LockAllFolder true
tap "All Applications"
wait 2
tap "Games"
press "Lock"
tap "Mail"
press "Lock"
back
tap "All Locked Applications"
screen
delete "Games"
screen
)"),
              "page: All Locked Applications\n"
              "section:\n"
              "row: Chess [locked]\n"
              "row: Game Center [locked]\n"
              "row: Games [locked]\n"
              "row: Mail [locked]\n"
              "confirmed: Unlock\n"
              "page: All Locked Applications\n"
              "section:\n"
              "row: Mail [locked]\n");
    EXPECT_EQ(stored("Identifiers"), Value(Array{entry("com.apple.mobilemail", "1234")}));
    EXPECT_EQ(stored("TempAppCheck"), strings({"Games", "com.zelt.demo.chess", "com.apple.gamecenter"}));
    EXPECT_EQ(stored("TempUnlock"), Value(true));

    // The last row takes the page with it.
    EXPECT_EQ(run(*driver, "delete \"Mail\"\nscreen\n", {"page:", "confirmed:"}), "confirmed: Unlock\npage: Corvane Lite\n");
    EXPECT_EQ(stored("Identifiers"), Value(Array{}));
}

TEST_F(LockedScriptTest, TheLastOfThreeHundredTilesIsReachedByScrollingAndLocked) {
    Array records;
    for (int i = 1; i <= 300; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "App %03d", i);
        records.push_back(Value(Dictionary{{"AppName", name}, {"BundleID", std::string("com.example.app") + std::to_string(i)}}));
    }
    std::string own = device.root() + "/three-hundred.plist";
    std::ofstream(own, std::ios::binary) << platform::serializePropertyList(Value(Dictionary{{"ApplicationData", records}}));
    auto driver = makeDriver(own);
    ASSERT_EQ(run(*driver, std::string(corvane::testing::kFirstSetupScript) + "tap \"All Applications\"\nwait 2\nscreen\n",
                  {"scroll:"}),
              "scroll: 0 of 6150\n"); // 60 rows of 5 tiles, 100 apart, below a margin of 10, and 140 more
    // A screen height (the grid's 964 points) per drag, never past the end.
    EXPECT_EQ(run(*driver, "scroll down\nscreen\nscroll down 100000\nscreen\n", {"scroll:"}),
              "scroll: 964 of 6150\nscroll: 5186 of 6150\n");
    // A tile named outside the visible part is scrolled into sight first: the
    // first row's tiles come back as far as the content's top lets them.
    EXPECT_EQ(run(*driver, "tap \"App 001\"\npress \"Cancel\"\nscreen\n", {"scroll:"}), "scroll: 0 of 6150\n");
    ASSERT_EQ(run(*driver, "tap \"App 300\"\npress \"Lock\"\nscreen\n", {"tile: App 300", "tile: App 299"}),
              "tile: App 299\ntile: App 300 [locked]\n");
    EXPECT_EQ(stored("Identifiers"), Value(Array{entry("com.example.app300", "1234")}));

    // The picture shows the scrolled part: the last row's tiles, not the first,
    // once the tapped tile's flash is over.
    std::string file = device.root() + "/scrolled.png";
    ASSERT_EQ(run(*driver, "wait 1\nshot \"" + file + "\"\n", {"shot:"}), "shot: " + file + "\n");
    auto picture = platform::Image::imageWithContentsOfFile("/scrolled.png");
    ASSERT_TRUE(picture);
    cairo_surface_t* surface = picture->surface();
    cairo_surface_flush(surface);
    // App 300's lock badge: its tile at x 382 and content y 5910 of the detail
    // pane (x 320, under the status and navigation bars), shown 5186 higher.
    const int x = 320 + 382 + 47 + 5, y = 20 + 44 + (5910 - 5186) + 47 + 16;
    const unsigned char* px = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface) + x * 4;
    EXPECT_GT(px[2], 150) << "red of the lock badge";
    EXPECT_LT(px[1], 100);
    EXPECT_EQ(run(*driver, "scroll up 100000\nscreen\n", {"scroll:"}), "scroll: 0 of 6150\n");
    run(*driver, "background\n");
}

TEST_F(LockedScriptTest, TableCommandsSayWhatIsWrong) {
    auto driver = makeDriver();
    run(*driver, kLockFourInTheGrid + "tap \"All Locked Applications\"\n");
    struct Case {
        const char* line;
        const char* error;
    };
    for (const Case& c : {
             Case{"delete \"Nothing\"", "delete: no row \"Nothing\" on the page"},
             Case{"delete", "usage: delete \"ROW\""},
             Case{"move \"Notes\" to 0 0", "move: the row \"Notes\" has no reorder handle"},
             Case{"move \"Notes\" 0 0", "usage: move \"ROW\" to SECTION ROW"},
             Case{"move \"Notes\" to one 0", "usage: move \"ROW\" to SECTION ROW"},
             Case{"edit", "edit: the page has no Edit button"},
             Case{"scroll sideways", "usage: scroll down|up [POINTS]"},
             Case{"scroll down -5", "usage: scroll down|up [POINTS] (POINTS a number of at least 0)"},
         }) {
        EXPECT_EQ(run(*driver, std::string(c.line) + "\n"), std::string("ERROR test.script:1: error: ") + c.error + "\n") << c.line;
    }
    // A page that fits its screen does not move, and says nothing of scrolling.
    EXPECT_EQ(run(*driver, "scroll down\nscreen\n", {"scroll:", "row: Games"}), "row: Games [locked]\n");

    // The rows in a picture: the lock badge of the first row, right of its name.
    std::string file = device.root() + "/list.png";
    ASSERT_EQ(run(*driver, "shot \"" + file + "\"\n", {"shot:"}), "shot: " + file + "\n");
    auto picture = platform::Image::imageWithContentsOfFile("/list.png");
    ASSERT_TRUE(picture);
    cairo_surface_t* surface = picture->surface();
    cairo_surface_flush(surface);
    // The list is a form sheet of 540 x 620 centred on the 768 x 1024 screen, under its bar of 44.
    const unsigned char* px = cairo_image_surface_get_data(surface) + (202 + 44 + 5 + 16) * cairo_image_surface_get_stride(surface) + (114 + 277 + 4) * 4;
    EXPECT_GT(px[2], 150) << "red of the lock badge at x 277 in editing mode";
    EXPECT_LT(px[1], 100);
}

} // namespace
