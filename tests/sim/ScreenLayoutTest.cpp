// The screen's one coordinate system: `tap X Y` finds what `shot` draws at the
// point, bars included, in the split view of Settings and in the other apps, in
// both orientations; a point with nothing to touch is an error and changes nothing.

#include "sim/Driver.h"
#include "sim/ScreenLayout.h"

#include "platform/uikit/Image.h"
#include "support/SimScripts.h"
#include "support/TestDevice.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <sstream>

namespace {

using sim::ScreenLayout;

class ScreenLayoutTest : public corvane::testing::DeviceTest {
protected:
    std::unique_ptr<sim::Driver> makeDriver() {
        sim::SimDeviceOptions options;
        options.folder = device.root();
        return std::make_unique<sim::Driver>(options);
    }
    // What the script printed, or "ERROR" and the error.
    std::string run(sim::Driver& driver, const std::string& script) {
        std::istringstream in(script);
        std::ostringstream out, err;
        if (driver.runScript(in, "layout.script", out, err) != 0) return "ERROR " + err.str();
        return out.str();
    }
    std::string screen(sim::Driver& driver) { return run(driver, "screen\n"); }
    // "tap X Y" at the middle of what the screen shows with that name.
    static std::string tapOn(const std::string& name) {
        for (const auto& target : ScreenLayout::current().targets())
            if (target.name == name)
                return "tap " + std::to_string(int(target.frame.x + target.frame.width / 2)) + " " +
                       std::to_string(int(target.frame.y + target.frame.height / 2)) + "\n";
        ADD_FAILURE() << "nothing called " << name << " on the screen";
        return "";
    }
};

TEST_F(ScreenLayoutTest, SettingsIsASplitViewWithThePagesInTheDetailPane) {
    auto driver = makeDriver();
    struct Case {
        const char* orientation;
        platform::Size screen;
        platform::Rect content;
    };
    for (const Case& c : {Case{"portrait", {768, 1024}, {320, 64, 448, 960}}, Case{"landscape", {1024, 768}, {320, 64, 704, 704}}}) {
        SCOPED_TRACE(c.orientation);
        run(*driver, std::string("rotate ") + c.orientation + "\n");
        ScreenLayout layout = ScreenLayout::current();
        EXPECT_TRUE(layout.splitView);
        EXPECT_EQ(layout.screen, c.screen);
        EXPECT_EQ(layout.master, (platform::Rect{0, 20, 320, c.screen.height - 20}));
        EXPECT_EQ(layout.content, c.content);
    }
    run(*driver, "rotate portrait\napp Photos\n");
    EXPECT_FALSE(ScreenLayout::current().splitView);
    EXPECT_EQ(ScreenLayout::current().content, (platform::Rect{0, 64, 768, 960})) << "other apps use the whole width";
    run(*driver, "app Home\n");
    EXPECT_FALSE(ScreenLayout::current().hasNavigationBar);
    EXPECT_EQ(ScreenLayout::current().content, (platform::Rect{0, 20, 768, 1004})) << "the home screen has no bar";
    // The tablet is turned once for all its apps: the app switched to comes up turned, and back.
    run(*driver, "rotate landscape\napp Camera\n");
    EXPECT_EQ(ScreenLayout::current().screen, (platform::Size{1024, 768}));
    EXPECT_EQ(ScreenLayout::current().content, (platform::Rect{0, 64, 1024, 704}));
    run(*driver, "app Home\n");
    EXPECT_EQ(platform::Application::shared().visibleViewController()->view()->frame(), (platform::Rect{0, 0, 1024, 768}))
        << "the home screen fills the turned screen";
    run(*driver, "app Settings\n");
    EXPECT_EQ(ScreenLayout::current().content, (platform::Rect{320, 64, 704, 704}));
    run(*driver, "rotate portrait\napp Home\n");
    EXPECT_EQ(ScreenLayout::current().content, (platform::Rect{0, 20, 768, 1004}));
}

TEST_F(ScreenLayoutTest, APointTapsWhatIsDrawnThere) {
    auto driver = makeDriver();
    // The Corvane Lite entry of the Settings column opens the bundle, as `open` does.
    std::string entry = tapOn("Corvane Lite");
    ASSERT_EQ(run(*driver, entry + "wait 2\n" + "screen\n").substr(0, 33), "app: Settings\npage: Corvane Lite\n");
    EXPECT_NE(run(*driver, entry), "") << "an open entry is not opened twice";

    // A row of the page, a button of the navigation bar, a button of an alert.
    ASSERT_EQ(run(*driver, tapOn("Setup") + "wait 0.5\n" + "fill 1 \"blue\"\nfill 2 \"1234\"\nfill 3 \"1234\"\n"), "");
    EXPECT_NE(screen(*driver).find("page: Setup Corvane"), std::string::npos);
    ASSERT_EQ(run(*driver, tapOn("Save") + "wait 0.1\n"), "");
    EXPECT_NE(screen(*driver).find("buttons: 0 Dismiss"), std::string::npos);
    ASSERT_EQ(run(*driver, tapOn("Dismiss")), "");
    EXPECT_EQ(screen(*driver).find("alert:"), std::string::npos) << "the alert's button was pressed";

    ASSERT_EQ(run(*driver, tapOn("All Applications") + "wait 2\n"), "");
    ASSERT_EQ(run(*driver, tapOn("Back")), "");
    EXPECT_NE(screen(*driver).find("row: All Applications"), std::string::npos) << "back on the home page";
}

TEST_F(ScreenLayoutTest, APointWithNothingToTouchIsAnErrorAndChangesNothing) {
    auto driver = makeDriver();
    ASSERT_EQ(run(*driver, corvane::testing::kFirstSetupScript), "");
    std::string before = screen(*driver);
    struct Case {
        const char* line;
        const char* error;
    };
    for (const Case& c : {Case{"tap 100 10", "status bar"}, Case{"tap 800 100", "off the screen"},
                          Case{"tap -1 100", "off the screen"}, Case{"tap 160 40", "nothing takes touches"},
                          Case{"tap 160 500", "nothing takes touches"}, Case{"tap 160 106", "already open"},
                          Case{"tap 540 40", "nothing takes touches"},
                          // The entry's first page has no back button in the pane: the list is beside it.
                          Case{"tap 355 42", "nothing takes touches"}}) {
        SCOPED_TRACE(c.line);
        std::string result = run(*driver, std::string(c.line) + "\n");
        EXPECT_NE(result.find("error: tap:"), std::string::npos) << result;
        EXPECT_NE(result.find(c.error), std::string::npos) << result;
        EXPECT_EQ(screen(*driver), before);
    }
}

TEST_F(ScreenLayoutTest, AShotInTheMiddleOfTheTilesFlashShowsItPartWay) {
    auto driver = makeDriver();
    ASSERT_EQ(run(*driver, std::string(corvane::testing::kFirstSetupScript) + "tap \"All Applications\"\nwait 3\n"), "");
    std::string tap = tapOn("Photos");
    auto brightness = [&](const std::string& file) {
        auto picture = platform::Image::imageWithContentsOfFile("/" + file);
        EXPECT_TRUE(picture);
        if (!picture) return 0.0;
        cairo_surface_t* surface = picture->surface();
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        int stride = cairo_image_surface_get_stride(surface);
        int x = 0, y = 0;
        std::istringstream(tap.substr(4)) >> x >> y;
        double sum = 0;
        for (int dy = -20; dy < 0; ++dy)
            for (int dx = -15; dx < 15; ++dx) {
                const unsigned char* px = data + (y + dy) * stride + (x + dx) * 4;
                sum += px[0] + px[1] + px[2];
            }
        return sum;
    };
    // The sheet dims the screen alike in both pictures; only the tile's flash differs.
    ASSERT_EQ(run(*driver, tap + "shot \"" + device.root() + "/start.png\"\nwait 0.25\nshot \"" + device.root() +
                               "/middle.png\"\nwait 1\nshot \"" + device.root() + "/end.png\"\n")
                  .find("error"),
              std::string::npos);
    double start = brightness("start.png"), middle = brightness("middle.png"), end = brightness("end.png");
    EXPECT_LT(start, middle) << "the tile starts invisible";
    EXPECT_LT(middle, end) << "and is half there half way";
    // The home button closes the grid, which lets its tiles go.
    EXPECT_EQ(run(*driver, "press \"Cancel\"\nbackground\n"), "");
}

} // namespace
