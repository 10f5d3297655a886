// Photos locked and unlocked the way the owner does it, in the settings' grid,
// and the guard in the Photos and Notes apps following along. One script, as a
// person would type it; its own process under CTest (the guard's hooks stay).

#include "sim/Driver.h"

#include "support/SimScripts.h"
#include "support/TestDevice.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

class GuardSettingsFlowTest : public corvane::testing::DeviceTest {
protected:
    GuardSettingsFlowTest() : driver(options()) {}

    sim::SimDeviceOptions options() const {
        sim::SimDeviceOptions o;
        o.folder = device.root();
        return o;
    }

    // The screen after the lines, without the grid's tiles.
    std::string screenAfter(const std::string& lines) {
        std::istringstream in(lines + "screen\n");
        std::ostringstream out, err;
        EXPECT_EQ(driver.runScript(in, "flow.script", out, err), 0) << err.str();
        std::istringstream printed(out.str());
        std::string kept;
        for (std::string line; std::getline(printed, line);)
            if (line.rfind("tile: ", 0) != 0) kept += line + "\n";
        return kept;
    }

    sim::Driver driver;
};

TEST_F(GuardSettingsFlowTest, PhotosLockedInTheGridGuardsThePickerUntilUnlocked) {
    screenAfter(std::string(corvane::testing::kFirstSetupScript) + R"(
        tap "All Applications"
        wait 5
        tap "Photos"
        press "Lock"
        wait 1
    )");

    EXPECT_EQ(screenAfter("app Photos\npick library\n"),
              "app: Photos\n"
              "page: Photos\n"
              "presented: image picker (library)\n"
              "alert: Photos\n"
              "message: Please enter your password\n"
              "field: \"\"\n"
              "buttons: 0 Cancel\n");
    EXPECT_EQ(screenAfter("type \"1234\"\n"),
              "app: Photos\n"
              "page: Photos\n"
              "presented: image picker (library)\n");

    // Unlocked in the grid (behind the gate and the grid's one-time hint).
    screenAfter(R"(
        app Settings
        open
        type "1234"
        press Enter
        tap "All Applications"
        wait 5
        press Dismiss
        tap "Photos"
        press "Unlock"
        wait 1
    )");
    EXPECT_EQ(screenAfter("app Notes\npick library\n"),
              "app: Notes\n"
              "page: Photos\n"
              "presented: image picker (library)\n");
}

} // namespace
