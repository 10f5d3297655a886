// The home page's flows through the driver, as a person types them: changing the
// password and the safety word, the password-type change with its cancel paths
// and errors, lock all and unlock all on the demo catalogue, fast lock with the
// home screen's restart, the enable switch, and the settings that are never lost
// or silently refused. Its own process under CTest (the guard's hooks stay).

#include "sim/Driver.h"

#include "platform/foundation/FileManager.h"
#include "platform/foundation/PropertyList.h"
#include "support/SimScripts.h"
#include "support/TestDevice.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <sstream>

namespace {

using platform::Array;
using platform::Dictionary;
using platform::Value;

// Preference file that the setup script and the home page write to; prefs() and mergePrefs() read
// and write it directly, so the tests can seed entries and check stored keys after driving the
// page.
constexpr const char* kPrefs = "/var/mobile/Library/Preferences/com.zelt.corvane.lite.iPad.plist";
// Catalogue the provider builds; the lock-all test reads its ApplicationData records to derive the
// expected entries, and the first-opening test only checks that it exists.
constexpr const char* kCatalogue = "/var/mobile/Library/Tesselo/com.zelt.tesselo.plist";
// Flag file whose presence follows the Enable switch: it is gone once the switch is off and comes
// back empty when it is turned on.
constexpr const char* kFlag = "/var/mobile/Library/Preferences/CorvaneLiteDylibEnabled";

using corvane::testing::kFirstSetupScript;

// Each test gets a fresh device folder from DeviceTest and one Driver over it, so state carries
// across the run() calls of one test but never into another test.
class HomePageScriptTest : public corvane::testing::DeviceTest {
protected:
    // options() reads device, which belongs to the base class; bases are built before members, so
    // device already exists when driver is constructed here.
    HomePageScriptTest() : driver(options()) {}

    // Points the simulated device at this test's folder, so every file the driver writes lands
    // under device.root().
    sim::SimDeviceOptions options() const {
        sim::SimDeviceOptions o;
        o.folder = device.root();
        return o;
    }
    // Runs the lines; what they printed whose line starts with one of the kinds
    // (every line when none are given), or the error.
    std::string run(const std::string& lines, std::initializer_list<const char*> kinds = {}) {
        std::istringstream in(lines);
        std::ostringstream out, err;
        // A nonzero return makes the whole result the error text, so expecting "" from a call with
        // no kinds also proves the script ran cleanly and printed nothing.
        if (driver.runScript(in, "home.script", out, err) != 0) return "ERROR " + err.str();
        std::istringstream printed(out.str());
        std::string kept;
        for (std::string line; std::getline(printed, line);) {
            // Prefix match by rfind at position 0: with kinds {"page:", "row:"}, "row: New
            // Password = \"\"" is kept and "hud: Saving Information..." is dropped; an empty list
            // keeps every line.
            bool keep = kinds.size() == 0;
            for (const char* kind : kinds) keep = keep || line.rfind(kind, 0) == 0;
            if (keep) kept += line + "\n";
        }
        return kept;
    }
    // A missing or unreadable file reads as an empty dictionary, so lookups such as
    // prefs()["Identifiers"] still compare against a value instead of failing.
    Dictionary prefs() { return platform::readDictionaryFile(kPrefs).value_or(Dictionary{}); }
    void mergePrefs(const Dictionary& extra) {
        Dictionary all = prefs();
        // Keys in extra replace the stored ones; every other key already in the file is kept.
        for (const auto& [k, v] : extra) all[k] = v;
        ASSERT_TRUE(platform::writePropertyListFile(kPrefs, Value(all)));
    }
    // Builds one Identifiers record in the exact shape the tests compare with; folder defaults to
    // false.
    static Value entry(const std::string& id, const std::string& password, bool folder = false) {
        return Value(Dictionary{{"BundleID", id}, {"Password", password}, {"IsFolder", folder}});
    }
    // How many times the name was posted since the device started.
    int posts(const std::string& name) {
        std::istringstream printed(run("events\n"));
        int n = 0;
        // Counts only exact "notify: name" lines, so a longer name that merely starts with this
        // one is not counted; a setup followed by one password change gives 2.
        for (std::string line; std::getline(printed, line);) n += line == "notify: " + name;
        return n;
    }
    // After the first setup, back on the home page behind the gate.
    void reopen(const char* password = "1234") {
        // Backgrounding and opening again brings up the gate; the password is typed there, and an
        // empty result means no error and nothing printed.
        ASSERT_EQ(run(std::string("background\nopen\ntype \"") + password + "\"\npress \"Enter\"\n"), "");
    }

    sim::Driver driver;
};

TEST_F(HomePageScriptTest, ChangedPasswordRekeysTheUniversalEntriesAndOpensPhotos) {
    ASSERT_EQ(run(kFirstSetupScript), "");
    // Photos holds the universal password, Camera one of its own.
    mergePrefs({{"Identifiers", Array{entry("com.apple.mobileslideshow", "1234"), entry("com.apple.camera", "77")}},
                {"CustomPasswords", Array{"1234", "77"}}});
    // Changing the password first asks for the current one; the setup's 1234 leads to the page
    // with an empty New Password row and no alert.
    EXPECT_EQ(run("tap \"Change Password\"\ntype \"1234\"\npress \"Enter\"\nscreen\n", {"page:", "row:", "alert:"}),
              "page: Change Password\nrow: New Password = \"\"\n");
    // The overlay is shown right after return; after 0.1 seconds the success alert has replaced
    // it.
    EXPECT_EQ(run("type \"5678\"\nreturn\nscreen\nwait 0.1\nscreen\n", {"hud:", "alert:", "message:"}),
              "hud: Saving Information...\n"
              "alert: Success!\nmessage: Password Successfully Changed.\n");
    EXPECT_EQ(posts("zelt.corvanepro.reload.passwords"), 2) << "setup, then this change";
    EXPECT_EQ(run("press \"Dismiss\"\nwait 0.1\nscreen\nenforcer\n",
                  {"page:", "locked:", "passwords:"}),
              "page: Corvane Lite\n"
              "locked: com.apple.mobileslideshow (universal password)\n"
              "locked: com.apple.camera (own password)\n"
              "passwords: universal numeric, 1 custom in use\n");
    // Only the entry that held the old universal password moves to 5678; the 77 entry is
    // unchanged.
    EXPECT_EQ(prefs()["Identifiers"], Value(Array{entry("com.apple.mobileslideshow", "5678"), entry("com.apple.camera", "77")}));
    // The old universal password is removed from the list and the new one is appended after 77.
    EXPECT_EQ(prefs()["CustomPasswords"], Value(Array{"77", "5678"}));

    // Photos asks for the new password; the old one no longer opens it.
    EXPECT_EQ(run("app Photos\npick library\ntype \"1234\"\nscreen\npress \"Cancel\"\n", {"alert:"}), "alert: Photos\n");
    EXPECT_EQ(run("pick library\ntype \"5678\"\nscreen\n", {"alert:", "presented:"}),
              "presented: image picker (library)\n");
    // So does the gate.
    ASSERT_EQ(run("app Settings\n"), "");
    reopen("5678");
    EXPECT_EQ(run("screen\n", {"alert:"}), "");
}

TEST_F(HomePageScriptTest, ChangedSafetyWordRecoversThePasswordAtTheGate) {
    ASSERT_EQ(run(kFirstSetupScript), "");
    // A wrong current password stops the safety-word change at an error alert.
    EXPECT_EQ(run("tap \"Change Safety Word\"\ntype \"9999\"\npress \"Enter\"\nscreen\n", {"alert:", "message:"}),
              "alert: Password Error\nmessage: Your password is incorrect.\n");
    // "g" is one character, under the minimum of two given in the message.
    EXPECT_EQ(run("press \"Dismiss\"\ntap \"Change Safety Word\"\ntype \"1234\"\npress \"Enter\"\n"
                  "type \"g\"\nreturn\nscreen\n",
                  {"page:", "alert:", "message:"}),
              "page: Change Safety Word\nalert: Safety Word Error!\n"
              "message: Your safety word must be between 2 and 15 characters.\n");
    EXPECT_EQ(run("press \"Dismiss\"\ntype \"reen\"\nreturn\nscreen\npress \"Dismiss\"\nwait 0.1\nscreen\n",
                  {"page:", "alert:", "message:"}),
              "page: Change Safety Word\nalert: Success!\nmessage: Safety Word Successfully Changed.\n"
              "page: Corvane Lite\n");
    EXPECT_EQ(prefs()["SafetyWord"], Value("green"));
    EXPECT_EQ(posts("zelt.corvanepro.reload.passwords"), 1) << "only the setup's: a safety word is not announced";

    // Only the new word reveals the password; the previous word leaves the safety-word prompt up.
    EXPECT_EQ(run("background\nopen\npress \"Forgot Pass\"\ntype \"blue\"\npress \"Enter\"\nscreen\n", {"alert:"}),
              "alert: Enter Your Safety Word\n")
        << "the old word no longer shows the password";
    EXPECT_EQ(run("type \"green\"\npress \"Enter\"\nscreen\n", {"alert:", "message:"}),
              "alert: Correct!\nmessage: Your password is:1234\n");
}

TEST_F(HomePageScriptTest, TypeChangeWithEachCancelPathItsErrorsAndThenForReal) {
    ASSERT_EQ(run(kFirstSetupScript), "");
    mergePrefs({{"Identifiers", Array{entry("com.apple.mobileslideshow", "1234"), entry("com.apple.camera", "77")}},
                {"CustomPasswords", Array{"1234", "77"}}});
    // Snapshot of the file taken before any case; every cancel and error path must leave it equal
    // to this.
    const Dictionary before = prefs();
    struct Case {
        const char* name;
        const char* steps;
        const char* shown; // the error alert left, if any
    };
    // Each case turns the numeric switch off and then goes a different distance into the change
    // before backing out or failing; in every case the row must read [on] again.
    const Case cases[] = {
        {"warning", "press \"Cancel\"\n", ""},
        {"check", "press \"Continue\"\ntype \"1234\"\npress \"Cancel\"\n", ""},
        {"new password", "press \"Continue\"\ntype \"1234\"\npress \"Enter\"\ntype \"ab\"\npress \"Cancel\"\n", ""},
        {"wrong password", "press \"Continue\"\ntype \"77\"\npress \"Enter\"\n", "alert: Password Error\n"},
        {"short password", "press \"Continue\"\ntype \"1234\"\npress \"Enter\"\ntype \"a\"\npress \"Enter\"\n",
         "alert: Password Error!\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(std::string("set \"NumberPassword\" off\n") + c.steps + "screen\n",
                      {"alert:", "row: Numeric Password"}),
                  std::string("row: Numeric Password [on]\n") + c.shown);
        // Only the error cases leave an alert, and it has to be dismissed before the next case
        // flips the switch.
        if (*c.shown) {
            ASSERT_EQ(run("press \"Dismiss\"\n"), "");
        }
        EXPECT_EQ(prefs(), before);
    }

    EXPECT_EQ(run("set \"NumberPassword\" off\npress \"Continue\"\nscreen\n", {"message:"}),
              "message: Please enter your password to change your password to alphabetic.\n");
    // The kinds "0", "1" and "ab" pick out the store reads: ShowNumbers prints 0 and
    // UniversalPassword prints ab. The switch to alphabetic also rewrites the 77 entry and leaves
    // a single custom password.
    EXPECT_EQ(run("type \"1234\"\npress \"Enter\"\ntype \"ab\"\npress \"Enter\"\nscreen\n"
                  "store get ShowNumbers bool\nstore get UniversalPassword\n",
                  {"alert:", "row: Numeric Password", "0", "1", "ab"}),
              "row: Numeric Password [off]\n0\nab\n");
    EXPECT_EQ(prefs()["Identifiers"], Value(Array{entry("com.apple.mobileslideshow", "ab"), entry("com.apple.camera", "ab")}));
    EXPECT_EQ(prefs()["CustomPasswords"], Value(Array{"ab"}));
    reopen("ab");
    EXPECT_EQ(run("screen\n", {"alert:"}), "");
}

TEST_F(HomePageScriptTest, LockAllOnTheDemoCatalogueThenUnlockAll) {
    ASSERT_EQ(run(kFirstSetupScript), "");
    // The sheet numbers its buttons from 0, so Lock All is button 0 and Cancel is button 1.
    EXPECT_EQ(run("tap \"Lock All\"\nscreen\n", {"sheet:", "buttons:"}),
              "sheet: Lock All Applications?\nbuttons: 0 Lock All | 1 Cancel\n");
    EXPECT_EQ(run("press \"Lock All\"\nscreen\nwait 0.5\nscreen\nevents\n",
                  {"hud:", "notify: zelt.corvanepro.reload.locked", "notify: zelt.cvp"}),
              "hud: Locking All Applications...\n"
              "notify: zelt.corvanepro.reload.locked.icons\nnotify: zelt.cvp.reload.photo.camera\n");

    // The expected entries are built from the catalogue in its own order: each record gets the
    // universal 1234 and keeps its IsFolder flag.
    Array records = *platform::readDictionaryFile(kCatalogue)->at("ApplicationData").asArray();
    ASSERT_GT(records.size(), 10u);
    Array expected, ids;
    bool sawFolder = false;
    for (const Value& record : records) {
        const std::string id = *record["BundleID"].asString();
        bool folder = record["IsFolder"].truthValue();
        sawFolder = sawFolder || folder;
        expected.push_back(entry(id, "1234", folder));
        ids.push_back(Value(id));
    }
    // Requires at least one folder in the catalogue, so the copying of the folder flag is actually
    // exercised.
    EXPECT_TRUE(sawFolder);
    EXPECT_EQ(prefs()["Identifiers"], Value(expected)) << "catalogue order, folders flagged";
    EXPECT_EQ(prefs()["TempAppCheck"], Value(ids));
    EXPECT_EQ(prefs()["TempUnlock"], Value(false));
    EXPECT_EQ(run("enforcer\n", {"enforcer:"}), "enforcer: " + std::to_string(records.size()) + " locked\n");

    // Unlocking prints no locked: lines; the stored list empties and only the universal password
    // stays in CustomPasswords.
    EXPECT_EQ(run("tap \"Unlock All\"\npress \"Unlock All\"\nscreen\nwait 0.5\nscreen\nenforcer\n",
                  {"hud:", "enforcer:", "locked:", "passwords:"}),
              "hud: Unlocking All Applications...\nenforcer: 0 locked\npasswords: universal numeric, 0 custom in use\n");
    EXPECT_EQ(prefs()["Identifiers"], Value(Array{}));
    EXPECT_EQ(prefs()["CustomPasswords"], Value(Array{"1234"}));
    EXPECT_EQ(prefs()["TempUnlock"], Value(true));
}

TEST_F(HomePageScriptTest, FastLockRespringsOrNot) {
    ASSERT_EQ(run(kFirstSetupScript), "");
    // Turning Fast Lock off asks before restarting the home screen; Nevermind puts the switch back
    // on and restarts nothing.
    EXPECT_EQ(run("set \"FastLockSetting\" off\nscreen\npress \"Nevermind\"\nscreen\nenforcer\n",
                  {"alert:", "buttons:", "row: Fast Lock", "respring"}),
              "row: Fast Lock [off]\nalert: Warning!\nbuttons: 0 Respring! | 1 Nevermind\nrow: Fast Lock [on]\n");
    EXPECT_EQ(prefs()["FastLock"], Value(true));
    EXPECT_EQ(run("set \"FastLockSetting\" off\npress \"Respring!\"\nscreen\nenforcer\n"
                  "set \"FastLockSetting\" on\npress \"Respring!\"\nenforcer\n",
                  {"row: Fast Lock", "respring"}),
              "row: Fast Lock [off]\nrespring\nrespring\nrespring\n");
    // FastLock still reads true after both confirmed changes.
    EXPECT_EQ(prefs()["FastLock"], Value(true));
}

TEST_F(HomePageScriptTest, EnableSwitchOffAndOnMovesTheFlagFile) {
    ASSERT_EQ(run(kFirstSetupScript), "");
    // Turning Enable off removes the flag file, and the enforcer reports that locking is switched
    // off.
    EXPECT_EQ(run("set \"Enable\" off\nscreen\nenforcer\n", {"row: Enable Corvane", "enforcer:"}),
              "row: Enable Corvane [off]\nenforcer: 0 locked (locking is switched off)\n");
    EXPECT_FALSE(platform::FileManager::fileExists(kFlag));
    reopen();
    // screen runs before the set, so it still shows [off]; after the set, the enforcer counts
    // without the switched-off note.
    EXPECT_EQ(run("screen\nset \"Enable\" on\nenforcer\n", {"row: Enable Corvane", "enforcer:"}),
              "row: Enable Corvane [off]\nenforcer: 0 locked\n");
    EXPECT_TRUE(platform::FileManager::fileExists(kFlag));
    EXPECT_EQ(device.readHostFile(kFlag), "");
}

TEST_F(HomePageScriptTest, OtherSettingsAndTheEnforcersDelayedLock) {
    ASSERT_EQ(run(kFirstSetupScript), "");
    EXPECT_EQ(run("tap \"Other Settings\"\nscreen\n", {"page:", "row:"}),
              "page: Other Settings\nrow: Delay Lock [off]\nrow: Lock Folder Contents [off]\n"
              "row: No Enter Button [off]\nrow: Enter Button in Apps [off]\n");
    // Turning DelayLock off after on cancels the one pending delayed lock and posts the turn-off
    // notification once.
    EXPECT_EQ(run("set \"DelayLock\" on\nenforcer\nset \"DelayLock\" off\nenforcer\nevents\n",
                  {"delayed lock:", "notify: zelt.corvanepro.turn"}),
              "delayed lock: on\ndelayed lock: off (cancelled 1 time)\nnotify: zelt.corvanepro.turn.off.delay\n");
    ASSERT_EQ(run("set \"EnterButton\" on\n"), "");
    // The "EnterButton" switch is stored under the NoEnterButton key.
    EXPECT_EQ(prefs()["NoEnterButton"], Value(true));
}

// The four settings the owner accepted that were lost, refused in silence or
// turned into a password nobody chose.
TEST_F(HomePageScriptTest, SaveThenLeavingSettingsAtOnceStillStoresTheSetup) {
    // Save is followed at once by background, yet the password is stored and the reload is posted;
    // the next opening then shows the gate.
    ASSERT_EQ(run("open\nwait 2\ntap \"Setup\"\nwait 0.5\nfill 1 \"blue\"\nfill 2 \"1234\"\nfill 3 \"1234\"\n"
                  "tap \"Save\"\nbackground\nscreen\nwait 0.1\nevents\nstore get UniversalPassword\n",
                  {"page:", "notify: zelt.corvanepro", "1234"}),
              "page: Settings\nnotify: zelt.corvanepro.reload.passwords\n1234\n");
    EXPECT_EQ(run("open\nscreen\n", {"alert:"}), "alert: Enter Your Password\n");
}

TEST_F(HomePageScriptTest, AFirstOpeningClosedAtOnceStillAsksTheProvider) {
    // No setup runs here; closing 0.2 seconds after the first opening still posts the provider
    // request, and NewLock ends up as NewMethod.
    EXPECT_EQ(run("open\nwait 0.2\nbackground\nwait 2\nevents\nstore get NewLock\n", {"notify: zelt.tesl", "NewMethod"}),
              "notify: zelt.tesl.grabinfo\nNewMethod\n");
    EXPECT_TRUE(platform::FileManager::fileExists(kCatalogue)) << "the provider rebuilt its catalogue";
    EXPECT_EQ(run("open\nwait 2\nscreen\n", {"hud:"}), "") << "asked once; no overlay at the next opening";
}

TEST_F(HomePageScriptTest, ADamagedFileGivesASaveErrorAndTheSetupStaysOpen) {
    ASSERT_EQ(run("open\nwait 2\n"), "");
    // A truncated plist replaces the preference file; the save must fail with an alert, keep the
    // setup form open, post no reload and leave these bytes unchanged.
    const std::string bytes = "<?xml version=\"1.0\"?><plist><dict><key>FirstOpened</key>";
    device.writeHostFile(kPrefs, bytes);
    EXPECT_EQ(run("tap \"Setup\"\nwait 0.5\nfill 1 \"blue\"\nfill 2 \"1234\"\nfill 3 \"1234\"\ntap \"Save\"\nwait 0.1\n"
                  "screen\nevents\n",
                  {"page:", "alert:", "message:", "notify: zelt.corvanepro"}),
              "page: Setup Corvane\nalert: Save Error!\nmessage: Your settings could not be saved.\n");
    EXPECT_EQ(device.readHostFile(kPrefs), bytes);
}

TEST_F(HomePageScriptTest, APasswordOfAnotherTypeLocksNothing) {
    ASSERT_EQ(run(kFirstSetupScript), "");
    // The universal password is stored as a boolean instead of a string; locking an app from the
    // grid then records no Identifiers, and the guard presents the picker without a prompt.
    ASSERT_EQ(run("store set UniversalPassword true\n"), "");
    EXPECT_EQ(run("tap \"All Applications\"\nwait 1.5\ntap \"Photos\"\npress \"Lock\"\nscreen\nenforcer\n",
                  {"tile: Photos", "enforcer:"}),
              "tile: Photos\nenforcer: 0 locked\n");
    EXPECT_EQ(prefs().count("Identifiers"), 0u);
    EXPECT_EQ(run("app Photos\npick library\nscreen\n", {"alert:", "presented:"}), "presented: image picker (library)\n");
}

} // namespace
