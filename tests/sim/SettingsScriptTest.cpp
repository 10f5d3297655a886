// Whole flows of the Settings side through the driver, as scripts run them:
// first opening with the provider, setup with each failure and then success,
// the gate at the next opening with recovery, the variant without enter
// button, the back arrow, the requirement alerts, and leaving the app.

#include "sim/Driver.h"
#include "sim/ScreenLayout.h"

#include "support/SimScripts.h"
#include "support/TestDevice.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace {

// The kinds of screen lines the Settings side prints; other parts add their own.
bool isSettingsLine(const std::string& line) {
    // Each entry is a prefix: rfind(kind, 0) == 0 matches only at the start of the line, so "row:
    // Setup" is kept but a line that merely contains "row:" further in is not. The two notify
    // entries are prefixes as well, so any notification name that begins with either of them
    // passes.
    for (const char* kind : {"page:", "row:", "hud:", "hud-label:", "progress:", "alert:", "sheet:", "message:",
                             "field:", "buttons:", "queued-alert:", "notify: zelt.corvanepro", "notify: zelt.tesl"})
        if (line.rfind(kind, 0) == 0) return true;
    return false;
}

using corvane::testing::kFirstSetupScript;

// Every test builds its drivers with makeDriver and runs scripts through run. One driver's state
// carries over from one run call to the next, so later scripts in a test act on whatever screen
// the earlier ones left.
class SettingsScriptTest : public corvane::testing::DeviceTest {
protected:
    // Both flags go straight into the device options. The defaults give a device with the provider
    // present and no pro library, which is the layout the setup and gate flows need.
    std::unique_ptr<sim::Driver> makeDriver(bool noProvider = false, bool pro = false) {
        sim::SimDeviceOptions options;
        options.folder = device.root();
        options.noProvider = noProvider;
        options.pro = pro;
        return std::make_unique<sim::Driver>(options);
    }
    // Runs the script; the Settings lines of what it printed, or the error.
    std::string run(sim::Driver& driver, const std::string& script) {
        // A non-zero status returns "ERROR " plus stderr. A test that expects "" therefore fails
        // and shows the error text, instead of passing on empty output.
        std::istringstream in(script);
        std::ostringstream out, err;
        int status = driver.runScript(in, "settings.script", out, err);
        if (status != 0) return "ERROR " + err.str();
        std::istringstream lines(out.str());
        std::string line, kept;
        // Only Settings lines are kept, each ending in "\n". An empty result means the script ran
        // and printed nothing Settings draws, which is how the setup-only scripts are checked.
        while (std::getline(lines, line))
            if (isSettingsLine(line)) kept += line + "\n";
        return kept;
    }
};

// The driver's clock moves only by wait, so each screen samples a known moment after open.
TEST_F(SettingsScriptTest, FirstOpeningFollowsTheProviderThenSetupFailsAndSucceeds) {
    auto driver = makeDriver();
    // The screens fall at 0, 0.5, 0.7, 1.5 and 1.7 seconds after open. At 0 there is no overlay.
    // At 0.5 the progress is 0.1 and at 0.7 it is 0.25. At 1.5 it reads Finished at 1, and by 1.7
    // the overlay is gone and only the page remains.
    EXPECT_EQ(run(*driver, "open\nscreen\nwait 0.5\nscreen\nwait 0.2\nscreen\nwait 0.8\nscreen\nwait 0.2\nscreen\n"),
              "page: Corvane Lite\n"
              "row: Corvane Lite for iPad\nrow: Setup\nrow: Questions? Write to the developer\n"
              "page: Corvane Lite\n"
              "row: Corvane Lite for iPad\nrow: Setup\nrow: Questions? Write to the developer\n"
              "hud: Loading Corvane Lite...\nhud-label: Initializing...\nprogress: 0.1\n"
              "page: Corvane Lite\n"
              "row: Corvane Lite for iPad\nrow: Setup\nrow: Questions? Write to the developer\n"
              "hud: Loading Corvane Lite...\nhud-label: Gathering Applications...\nprogress: 0.25\n"
              "page: Corvane Lite\n"
              "row: Corvane Lite for iPad\nrow: Setup\nrow: Questions? Write to the developer\n"
              "hud: Loading Corvane Lite...\nhud-label: Finished!\nprogress: 1\n"
              "page: Corvane Lite\n"
              "row: Corvane Lite for iPad\nrow: Setup\nrow: Questions? Write to the developer\n");

    // An empty form raises the missing-fields alert 0.1 seconds after Save. Pressing Dismiss
    // closes it so that the next script's fill commands reach the text rows and not the alert.
    EXPECT_EQ(run(*driver, "tap \"Setup\"\nwait 0.5\nscreen\ntap \"Save\"\nwait 0.1\nscreen\npress \"Dismiss\"\n"),
              "page: Setup Corvane\n"
              "row: Safety Word = \"\"\nrow: Password = \"\"\nrow: Confirm Password = \"\"\nrow: Numeric Password [on]\n"
              "page: Setup Corvane\n"
              "row: Safety Word = \"\"\nrow: Password = \"\"\nrow: Confirm Password = \"\"\nrow: Numeric Password [on]\n"
              "alert: Missing Error!\nmessage: You must fill out all the text fields.\nbuttons: 0 Dismiss\n");

    struct Attempt {
        const char* safety;
        const char* password;
        const char* confirm;
        const char* alert;
    };
    // Each attempt fills all three rows and differs from the passing values in one way: a
    // one-letter safety word, a 16-digit password, or a confirmation that does not match.
    const Attempt failures[] = {
        {"b", "1234", "1234", "alert: Safety Word Error!\n"},
        {"blue", "1234567890123456", "1234567890123456", "alert: Password Error!\n"},
        {"blue", "1234", "4321", "alert: Password Error!\n"},
    };
    // Only the alert title is searched for, not the whole screen. Every attempt ends with Dismiss
    // so that the next attempt starts on the bare form.
    for (const auto& a : failures) {
        SCOPED_TRACE(a.alert);
        std::string out = run(*driver, std::string("fill 1 \"") + a.safety + "\"\nfill 2 \"" + a.password + "\"\nfill 3 \"" +
                                           a.confirm + "\"\ntap \"Save\"\nwait 0.1\nscreen\npress \"Dismiss\"\n");
        EXPECT_NE(out.find(a.alert), std::string::npos) << out;
    }

    // The screen before Save shows the typed values masked, four units each for four characters.
    // After Save comes the home page with its one-time alert. Then events lists the two
    // notifications in the order they were posted.
    EXPECT_EQ(run(*driver, "fill 1 \"blue\"\nfill 2 \"1234\"\nfill 3 \"1234\"\nscreen\ntap \"Save\"\nwait 0.1\nscreen\nevents\n"),
              "page: Setup Corvane\n"
              "row: Safety Word = \"\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\"\n"
              "row: Password = \"\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\"\n"
              "row: Confirm Password = \"\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\"\n"
              "row: Numeric Password [on]\n"
              CORVANE_HOME_PAGE_SCREEN
              "alert: Enable Corvane Switch\n"
              "message: If you turn off the enable corvane switch then even if you open a locked app the password "
              "screen will not appear. So you just turn off corvane when you are using the device yourself. But when "
              "others want to use it, just quickly enable corvane and have all your apps locked.\n"
              "buttons: 0 Dismiss\n"
              "notify: zelt.tesl.grabinfo\n"
              "notify: zelt.corvanepro.reload.passwords\n");
    // store get prints no Settings line, so this filtered run can only show that the three
    // commands succeed. Their values are read unfiltered just below.
    EXPECT_EQ(run(*driver, "store get UniversalPassword\nstore get SafetyWord\nstore get ShowNumbers\n"), "");
    // The trailing "bool" makes ShowNumbers print as 1. The expected output lists the values in
    // the order they were asked for.
    std::istringstream in("store get UniversalPassword\nstore get SafetyWord\nstore get ShowNumbers bool\n");
    std::ostringstream out, err;
    ASSERT_EQ(driver->runScript(in, "store", out, err), 0) << err.str();
    EXPECT_EQ(out.str(), "1234\nblue\n1\n");
}

// kFirstSetupScript takes a fresh device through setup with the password 1234 and the safety word
// blue. Background returns to the Settings list, and the next open raises the gate over the home
// page.
TEST_F(SettingsScriptTest, SecondOpeningRaisesTheGateWithRecovery) {
    auto driver = makeDriver();
    ASSERT_EQ(run(*driver, kFirstSetupScript), "");
    EXPECT_EQ(run(*driver, "background\nscreen\nopen\nscreen\n"),
              "page: Settings\nrow: Corvane Lite\n"
              CORVANE_HOME_PAGE_SCREEN
              "alert: Enter Your Password\nmessage: Please enter your password to access Corvane Lite.\n"
              "field: \"\"\nbuttons: 0 Enter | 1 Forgot Pass\n");
    // The wrong password is shown masked while it is typed. After Enter the same gate comes back
    // with its field cleared, not an error alert.
    EXPECT_EQ(run(*driver, "type \"9999\"\nscreen\npress \"Enter\"\nscreen\n"),
              CORVANE_HOME_PAGE_SCREEN
              "alert: Enter Your Password\nmessage: Please enter your password to access Corvane Lite.\n"
              "field: \"\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\"\nbuttons: 0 Enter | 1 Forgot Pass\n"
              CORVANE_HOME_PAGE_SCREEN
              "alert: Enter Your Password\nmessage: Please enter your password to access Corvane Lite.\n"
              "field: \"\"\nbuttons: 0 Enter | 1 Forgot Pass\n");
    // press 1 presses the button at index 1, which is Enter on this prompt. "Blue" is refused and
    // leaves the prompt empty, while "blue" reveals the password, so the comparison depends on
    // case.
    EXPECT_EQ(run(*driver, "press \"Forgot Pass\"\ntype \"Blue\"\npress 1\nscreen\ntype \"blue\"\npress \"Enter\"\nscreen\n"),
              CORVANE_HOME_PAGE_SCREEN
              "alert: Enter Your Safety Word\nmessage: Please enter your safety word to view your password.\n"
              "field: \"\"\nbuttons: 0 Cancel | 1 Enter\n"
              CORVANE_HOME_PAGE_SCREEN
              "alert: Correct!\nmessage: Your password is:1234\nbuttons: 0 Dismiss\n");
    // The correct password opens the home page with no alert. Show Password then asks for the
    // safety word with Enter and Cancel at indices 0 and 1, the reverse of the recovery prompt.
    EXPECT_EQ(run(*driver, "press \"Dismiss\"\ntype \"1234\"\npress \"Enter\"\nscreen\ntap \"Show Password\"\nscreen\n"),
              CORVANE_HOME_PAGE_SCREEN
              CORVANE_HOME_PAGE_SCREEN
              "alert: Enter Your Safety Word\nmessage: Please enter your safety word to continue.\n"
              "field: \"\"\nbuttons: 0 Enter | 1 Cancel\n");
}

TEST_F(SettingsScriptTest, WithoutEnterButtonTheLastKeyOpensTheSettings) {
    auto driver = makeDriver();
    // The preference is stored before background and open, so the gate raised on this opening
    // already reads it.
    ASSERT_EQ(run(*driver, std::string(kFirstSetupScript) + "store set NoEnterButton true\nbackground\nopen\n"), "");
    // The gate has only a Forgot Password button. Three typed digits stay in the field, and the
    // fourth, which completes 1234, opens the home page without any button press.
    EXPECT_EQ(run(*driver, "screen\ntype \"123\"\nscreen\ntype \"4\"\nscreen\n"),
              CORVANE_HOME_PAGE_SCREEN
              "alert: Enter Your Password\nmessage: Please enter your password to access Corvane Lite.\n"
              "field: \"\"\nbuttons: 0 Forgot Password\n"
              CORVANE_HOME_PAGE_SCREEN
              "alert: Enter Your Password\nmessage: Please enter your password to access Corvane Lite.\n"
              "field: \"\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\"\nbuttons: 0 Forgot Password\n"
              CORVANE_HOME_PAGE_SCREEN);
}

TEST_F(SettingsScriptTest, BackArrowLeavesAnEmptyPage) {
    auto driver = makeDriver();
    ASSERT_EQ(run(*driver, std::string(kFirstSetupScript) + "background\nopen\n"), "");
    // The arrow lies at (25, 22) in the gate's box, which is centred on the screen.
    auto box = sim::ScreenLayout::current().promptFrame();
    ASSERT_TRUE(box);
    std::string tap = "tap " + std::to_string(int(box->x + 25)) + " " + std::to_string(int(box->y + 22)) + "\n";
    // After the tap, the app page stays with no rows, and back returns to the Settings list with
    // its single entry.
    EXPECT_EQ(run(*driver, tap + "screen\nback\nscreen\n"), "page: Corvane Lite\npage: Settings\nrow: Corvane Lite\n");
}

TEST_F(SettingsScriptTest, BackgroundDismissesEveryPromptWithoutActing) {
    auto driver = makeDriver();
    // Setup, background, open and Forgot Pass leave the safety-word prompt showing when this test
    // begins.
    ASSERT_EQ(run(*driver, std::string(kFirstSetupScript) + "background\nopen\npress \"Forgot Pass\"\n"), "");
    // The second screen, one second later, matches the first, so nothing dismissed by background
    // comes back or acts late.
    EXPECT_EQ(run(*driver, "background\nscreen\nwait 1\nscreen\n"),
              "page: Settings\nrow: Corvane Lite\npage: Settings\nrow: Corvane Lite\n");
}

TEST_F(SettingsScriptTest, RequirementAlertsLeaveAnEmptyPage) {
    struct Case {
        bool noProvider, pro;
        const char* expected;
    };
    // With the provider missing and the pro library present, the missing-requirement alert is the
    // one shown. The pro alert appears only when the provider is there.
    const Case cases[] = {
        {true, true,
         "page: Corvane Lite\nalert: Missing Requirement!\nmessage: You must have Tesselo installed via Cydia to use "
         "Corvane Lite! If you have uninstalled it, please reinstall then setup Corvane Lite again.\n"
         "buttons: 0 I Understand\n"},
        {false, true,
         "page: Corvane Lite\nalert: Error!\nmessage: You have Corvane Pro installed. Please uninstall Corvane Lite as "
         "this is the stripped version of Corvane Pro.\nbuttons: 0 Close\n"},
    };
    for (const auto& c : cases) {
        auto driver = makeDriver(c.noProvider, c.pro);
        // The store line is filtered out here. The check that no preference file was written
        // follows unfiltered.
        EXPECT_EQ(run(*driver, "open\nwait 1\nscreen\nstore\n"), c.expected);
        std::istringstream in("store\n");
        std::ostringstream out, err;
        driver->runScript(in, "store", out, err);
        EXPECT_EQ(out.str(), "(no preference file)\n");
        // Every case is one device folder; the next case starts it anew.
        driver.reset();
        std::filesystem::remove_all(device.root() + "/var");
    }
}

TEST_F(SettingsScriptTest, CommandsSayWhatTheyCannotDo) {
    auto driver = makeDriver();
    // Both opens run in one script, so the first succeeds and the second reports the error. Later
    // lines in this test therefore run with the app already open.
    EXPECT_NE(run(*driver, "open\nopen\n").find("already open"), std::string::npos);
    EXPECT_NE(run(*driver, "press \"Nope\"\n").find("no alert or sheet"), std::string::npos);
    EXPECT_NE(run(*driver, "tap \"Nothing here\"\n").find("nothing called"), std::string::npos);
    // Setup is a row on the page but not a switch, so set reports that there is no switch row of
    // that name.
    EXPECT_NE(run(*driver, "set \"Setup\" on\n").find("no switch row"), std::string::npos);
    EXPECT_NE(run(*driver, "fill 9 \"x\"\n").find("text rows"), std::string::npos);
    EXPECT_NE(run(*driver, "rotate sideways\n").find("usage"), std::string::npos);
}

} // namespace
