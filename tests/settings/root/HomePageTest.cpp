// The home page's switches and actions: the store keys and the enable flag file
// behind the switches, the password-type change with its prompts, fast lock and
// the home-screen restart, lock all and unlock all behind their sheets and
// overlays, the password check before the change pages, and what a damaged
// preference file makes of each.

#include "platform/foundation/FileManager.h"
#include "platform/foundation/SpringBoard.h"
#include "platform/uikit/ActionSheet.h"
#include "platform/uikit/ProgressHUD.h"
#include "settings/password/PasswordSettingsView.h"
#include "settings/root/SettingsFixture.h"
#include "settings/store/Catalogue.h"
#include "settings/store/NotificationNames.h"
#include "settings/store/Records.h"

namespace corvane::testing {
namespace {

using platform::Array;
using platform::Automation;
using platform::Dictionary;
using platform::Value;

// Shorthand for makeLockEntry, used to build expected lock entries; folder defaults to false.
Value entry(const std::string& id, const std::string& password, bool folder = false) {
    return makeLockEntry(id, password, folder);
}

// Counts home-screen restarts through a hook installed for each test and removed when the fixture
// is destroyed.
class HomePageTest : public SettingsTest {
protected:
    HomePageTest() {
        // The hook captures this, so the destructor clears it and no later restart reaches a
        // destroyed fixture.
        platform::SpringBoard::setRestarter([this] { ++restarts; });
    }
    ~HomePageTest() override { platform::SpringBoard::setRestarter({}); }

    // A device set up with the password "1234" (numeric), "LockSelf" off so
    // that no gate stands in front, and a lock entry of each kind.
    std::shared_ptr<CorvaneProSettingsAppDelegate> openHome(const Dictionary& extra = {}) {
        // Two lock entries: one under the universal password "1234", one under the custom password
        // "77". Keys in extra replace or add to these.
        Dictionary prefs{{"FirstOpened", "Approved"}, {"NewLock", "NewMethod"},    {"UniversalPassword", "1234"},
                         {"SafetyWord", "blue"},      {"LockSelf", false},         {"ShowNumbers", true},
                         {"FastLock", true},          {"LockWiggle", false},       {"LockAppDelete", false},
                         {"EnableOnPhone", false},    {"CustomPasswords", Array{"1234", "77"}},
                         {"Identifiers", Array{entry("com.apple.mobileslideshow", "1234"), entry("com.apple.Maps", "77")}}};
        for (const auto& [k, v] : extra) prefs[k] = v;
        writePreferences(prefs);
        // Created so the Enable switch starts on.
        platform::FileManager::createFile(kEnableFlagPath);
        platform::Application::shared().becomeActive(); // Settings in front again
        // Kept in page so shows() and the overlay checks look at this page; tests reset it to let
        // the page be released.
        page = open();
        return page;
    }
    // Wraps the records under "ApplicationData" and writes them as the catalogue; the ASSERT
    // returns only from this helper, not from the calling test.
    void writeCatalogue(const Array& records) {
        ASSERT_TRUE(platform::writePropertyListFile(kCataloguePath, Value(Dictionary{{"ApplicationData", records}})));
    }
    static Value app(const std::string& name, const std::string& id, bool folder = false) {
        return Value(Dictionary{{"AppName", name}, {"BundleID", id}, {"IsFolder", folder}});
    }
    // Finds the row's cell by label or identifier and reports whether its switch is on; a missing
    // row is recorded as a failure and counts as off.
    bool shows(const std::string& row) {
        auto spec = page->specifierForLabelOrID(row);
        auto cell = spec ? page->cellForSpecifier(*spec) : nullptr;
        EXPECT_TRUE(cell) << row;
        return cell && cell->isOn();
    }
    // Both helpers attach Automation's last error to a failed step; their ASSERTs end only the
    // helper.
    void press(const std::string& title) { ASSERT_TRUE(Automation::pressButton(title)) << Automation::lastError(); }
    void type(const std::string& text) { ASSERT_TRUE(Automation::typeText(text)) << Automation::lastError(); }
    Value stored(const char* key) { return PreferenceStore::getObjectWithKey(std::string(key), false); }
    // Names posted from index from onward; a start past the end is clamped to the size, so with
    // two names in the history darwinSince(5) gives an empty list instead of reading out of range.
    std::vector<std::string> darwinSince(std::size_t from) {
        const auto& h = platform::DarwinNotifyCenter::shared().history();
        return {h.begin() + static_cast<long>(std::min(from, h.size())), h.end()};
    }
    // Replaces the preference file with a plist cut off inside a string and returns those bytes,
    // so a test can check the file is left exactly as damaged.
    std::string damage() {
        const std::string bytes = "<plist><dict><key>UniversalPassword</key><string>1234";
        device.writeHostFile(kPreferencePath, bytes);
        return bytes;
    }

    std::shared_ptr<CorvaneProSettingsAppDelegate> page;
    int restarts = 0;
};

TEST_F(HomePageTest, EveryRowIsThereAndTheSwitchesShowAndStoreTheirKeys) {
    // LockWiggle and EnableOnPhone are turned on so the cases start from both on and off.
    openHome({{"LockWiggle", true}, {"EnableOnPhone", true}});
    EXPECT_EQ(homePageRows(*page), kHomePageRows);
    EXPECT_FALSE(Automation::topPrompt());

    struct Case {
        const char* row;
        const char* key;
    };
    const Case cases[] = {{"LockSelf", "LockSelf"},
                          {"Phone", "EnableOnPhone"},
                          {"LockIcon", "LockWiggle"},
                          {"LockDeletion", "LockAppDelete"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        // Reads the current value, so every case flips away from it and back whatever the start.
        bool before = PreferenceStore::getObjectWithKey(std::string(c.key), true).truthValue();
        EXPECT_EQ(shows(c.row), before);
        ASSERT_TRUE(Automation::setSwitch(c.row, !before));
        EXPECT_EQ(stored(c.key), Value(!before)) << "a boolean, one key";
        ASSERT_TRUE(Automation::setSwitch(c.row, before));
        EXPECT_EQ(stored(c.key), Value(before));
    }
    EXPECT_TRUE(shows("NumberPassword"));
    EXPECT_TRUE(shows("FastLockSetting"));

    // The shared getter and setter know only their two identifiers.
    auto stray = platform::Specifier::make("Stray", platform::CellType::Switch);
    // An identifier the shared getter and setter do not know.
    stray->setIdentifier("LockSomething");
    Dictionary before = preferences();
    // It reads as the string "0", and setting it leaves the whole preference dictionary unchanged.
    EXPECT_EQ(page->getSettingsStatus(*stray), Value("0"));
    page->willSetSettings(Value(true), *stray);
    EXPECT_EQ(preferences(), before);
}

// The switches are drawn from one read of the file each time the page shows
// again, and that read is gone afterwards: every showing, and every getter
// called between showings, sees the file as it is then.
TEST_F(HomePageTest, TheSwitchesShowTheFileAsItIsAtEachShowing) {
    openHome();
    const std::pair<const char*, const char*> rows[] = {{"LockSelf", "LockSelf"},         {"Phone", "EnableOnPhone"},
                                                        {"LockIcon", "LockWiggle"},       {"LockDeletion", "LockAppDelete"},
                                                        {"FastLockSetting", "FastLock"},  {"NumberPassword", "ShowNumbers"}};
    // Alternating rounds change every key each time, so a row left over from the last showing
    // would fail.
    for (bool on : {true, false, true}) {
        SCOPED_TRACE(on);
        // A plain list pushed over the page hides it; popping it makes the page show again.
        root->pushViewController(std::make_shared<platform::ListController>(), false);
        Dictionary changed;
        for (const auto& [row, key] : rows) changed[key] = Value(on);
        // Written through the store while the page is hidden, not through the switches.
        ASSERT_TRUE(PreferenceStore::writeDictToSave(changed));
        root->popViewControllerAnimated(false);
        for (const auto& [row, key] : rows) EXPECT_EQ(shows(row), on) << row;
        ASSERT_TRUE(PreferenceStore::writeDictToSave(Dictionary{{"LockSelf", Value(!on)}}));
        // This specifier has a label and no identifier, yet the getter returns the LockSelf value
        // just written.
        platform::Specifier any("Ask for Password", platform::CellType::Switch);
        EXPECT_EQ(page->getLockSettings(any), Value(!on)) << "a getter between showings reads afresh";
    }
}

// The Enable switch creates or removes the flag file and touches neither the preferences nor the
// notifications.
TEST_F(HomePageTest, EnableSwitchFollowsTheFlagFileNotAKey) {
    openHome();
    Dictionary before = preferences();
    EXPECT_TRUE(shows("Enable"));
    ASSERT_TRUE(Automation::setSwitch("Enable", false));
    EXPECT_FALSE(platform::FileManager::fileExists(kEnableFlagPath));
    ASSERT_TRUE(Automation::setSwitch("Enable", true));
    ASSERT_TRUE(platform::FileManager::fileExists(kEnableFlagPath));
    EXPECT_EQ(device.readHostFile(kEnableFlagPath), "");
    EXPECT_EQ(preferences(), before);
    EXPECT_TRUE(platform::DarwinNotifyCenter::shared().history().empty()) << "the file is the signal";

    // Removing the file outside the page and reloading turns the row off, so the row reads whether
    // the file exists.
    platform::FileManager::removeItem(kEnableFlagPath);
    page->reloadSpecifiers();
    EXPECT_FALSE(shows("Enable"));
}

// The type change runs warning (91), password check (46), new password (55), then one write and
// one post.
TEST_F(HomePageTest, TypeChangeRekeysEverythingInOneGoWithThePromptsOfEachStep) {
    openHome();
    // Turning the switch off only starts the flow; nothing is stored before the last step.
    ASSERT_TRUE(Automation::setSwitch("NumberPassword", false));
    auto warning = topAlert();
    ASSERT_TRUE(warning);
    EXPECT_EQ(warning->tag(), 91);
    EXPECT_EQ(warning->title(), "Warning!");
    EXPECT_EQ(warning->message(), "If you change your password type all of your custom passwords will be removed, so you "
                                  "will have to set new ones.");
    EXPECT_EQ(warning->buttonTitles(), (std::vector<std::string>{"Continue", "Cancel"}));
    press("Continue");
    auto check = topAlert();
    ASSERT_TRUE(check);
    EXPECT_EQ(check->tag(), 46);
    EXPECT_EQ(check->message(), "Please enter your password to change your password to alphabetic.");
    // The check uses the keyboard of the current numeric type; the next prompt switches to the new
    // type's keyboard.
    EXPECT_EQ(check->textFieldAtIndex(0)->keyboardType(), platform::KeyboardType::NumberPad);
    EXPECT_EQ(check->textFieldAtIndex(0)->placeholder(), "Enter Password");
    type("1234");
    press("Enter");
    auto fresh = topAlert();
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->tag(), 55);
    EXPECT_EQ(fresh->title(), "Enter New Password");
    EXPECT_EQ(fresh->message(), "Please enter your new password.");
    EXPECT_EQ(fresh->textFieldAtIndex(0)->keyboardType(), platform::KeyboardType::Default) << "the new type's keyboard";
    EXPECT_EQ(fresh->textFieldAtIndex(0)->placeholder(), "Enter New Password");
    type("ab");
    // Collecting starts just before the last Enter, so posts holds only what that step sent.
    watchPosts();
    press("Enter");

    EXPECT_FALSE(Automation::topPrompt());
    EXPECT_EQ(stored("UniversalPassword"), Value("ab"));
    EXPECT_EQ(stored("ShowNumbers"), Value(false));
    // Custom passwords collapse to the new password alone.
    EXPECT_EQ(stored("CustomPasswords"), Value(Array{"ab"}));
    // Both entries, including the one that had the custom "77", now use the new password.
    EXPECT_EQ(stored("Identifiers"), Value(Array{entry("com.apple.mobileslideshow", "ab"), entry("com.apple.Maps", "ab")}));
    EXPECT_FALSE(shows("NumberPassword"));
    // The home-screen companion is told once everything is rewritten.
    ASSERT_EQ(posts.size(), 1u);
    // A single post carries the four rewritten keys.
    EXPECT_EQ(posts[0].name, "zelt.corvanepro.reload.passwords");
    EXPECT_EQ(posts[0]["UniversalPassword"], Value("ab"));
    EXPECT_EQ(posts[0]["ShowNumbers"], Value(false));
    EXPECT_EQ(posts[0]["CustomPasswords"], Value(Array{"ab"}));
    EXPECT_EQ(posts[0]["Identifiers"], Value(Array{entry("com.apple.mobileslideshow", "ab"), entry("com.apple.Maps", "ab")}));

    // And back: the message and keyboards follow the stored type.
    ASSERT_TRUE(Automation::setSwitch("NumberPassword", true));
    // Going back, the check uses the default keyboard because the stored type is now alphabetic,
    // and the new password gets the number pad.
    press("Continue");
    EXPECT_EQ(topAlert()->message(), "Please enter your password to change your password to numbers.");
    EXPECT_EQ(topAlert()->textFieldAtIndex(0)->keyboardType(), platform::KeyboardType::Default);
    type("ab");
    press("Enter");
    EXPECT_EQ(topAlert()->textFieldAtIndex(0)->keyboardType(), platform::KeyboardType::NumberPad);
    // Fifteen characters are accepted while sixteen are refused in the next test, so 15 is the top
    // of the range.
    type("123456789012345");
    press("Enter");
    EXPECT_EQ(stored("UniversalPassword"), Value("123456789012345"));
    EXPECT_EQ(stored("ShowNumbers"), Value(true));
    EXPECT_TRUE(shows("NumberPassword"));
}

// Every case must end with the whole preference dictionary as it was and the switch back on.
TEST_F(HomePageTest, TypeChangeCancelledOrRefusedAtAnyStepWritesNothingAndPutsTheSwitchBack) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> steps; // (text to type, button)
        const char* alert;                                      // error alert left, if any
        const char* message;
    };
    // "77" is a stored custom password and still fails the check; "a" and the sixteen letters fall
    // outside the 2 to 15 range.
    const Case cases[] = {
        {"cancel at the warning", {{"", "Cancel"}}, nullptr, nullptr},
        {"cancel at the check", {{"", "Continue"}, {"1234", "Cancel"}}, nullptr, nullptr},
        {"cancel at the new password", {{"", "Continue"}, {"1234", "Enter"}, {"abcd", "Cancel"}}, nullptr, nullptr},
        {"wrong password", {{"", "Continue"}, {"4321", "Enter"}}, "Password Error", "Your password is incorrect."},
        {"custom password", {{"", "Continue"}, {"77", "Enter"}}, "Password Error", "Your password is incorrect."},
        {"one character", {{"", "Continue"}, {"1234", "Enter"}, {"a", "Enter"}}, "Password Error!",
         "Your password must be between 2 and 15 characters"},
        {"sixteen characters", {{"", "Continue"}, {"1234", "Enter"}, {"abcdefghijklmnop", "Enter"}}, "Password Error!",
         "Your password must be between 2 and 15 characters"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openHome();
        Dictionary before = preferences();
        ASSERT_TRUE(Automation::setSwitch("NumberPassword", false));
        EXPECT_FALSE(shows("NumberPassword")) << "the switch moved";
        for (const auto& [text, button] : c.steps) {
            // An empty text means the button is pressed without typing.
            if (*text) type(text);
            press(button);
        }
        EXPECT_EQ(preferences(), before);
        EXPECT_TRUE(shows("NumberPassword")) << "back at the stored type";
        if (c.alert) {
            ASSERT_TRUE(topAlert());
            EXPECT_EQ(topAlert()->title(), c.alert);
            EXPECT_EQ(topAlert()->message(), c.message);
            EXPECT_EQ(topAlert()->buttonTitles(), std::vector<std::string>{"Dismiss"});
            press("Dismiss");
        }
        EXPECT_FALSE(Automation::topPrompt());
        // Pops the page so the next case opens a fresh one.
        root->popViewControllerAnimated(false);
    }
}

TEST_F(HomePageTest, PasswordsOfAnotherTypeNeverPassTheChecks) {
    // A boolean true reads "1" when formatted; it is no password to type.
    openHome({{"UniversalPassword", true}});
    Automation::tapRow("Change Password");
    type("1");
    press("Enter");
    EXPECT_EQ(topAlert()->title(), "Password Error");
    // Root and home page only: the change page was not pushed.
    EXPECT_EQ(root->viewControllers().size(), 2u);
}

// Nevermind keeps the stored value and puts the switch back; Respring! stores the new value and
// restarts once.
TEST_F(HomePageTest, FastLockRespringsOrPutsTheSwitchBack) {
    openHome();
    ASSERT_TRUE(Automation::setSwitch("FastLockSetting", false));
    auto warning = topAlert();
    ASSERT_TRUE(warning);
    EXPECT_EQ(warning->tag(), 77);
    EXPECT_EQ(warning->title(), "Warning!");
    EXPECT_EQ(warning->message(),
              "To turn fast lock on or off you will have to respring your device first for it to take effect.");
    EXPECT_EQ(warning->buttonTitles(), (std::vector<std::string>{"Respring!", "Nevermind"}));
    press("Nevermind");
    EXPECT_EQ(stored("FastLock"), Value(true));
    EXPECT_TRUE(shows("FastLockSetting"));
    EXPECT_EQ(restarts, 0);

    ASSERT_TRUE(Automation::setSwitch("FastLockSetting", false));
    press("Respring!");
    EXPECT_EQ(stored("FastLock"), Value(false));
    EXPECT_FALSE(shows("FastLockSetting"));
    EXPECT_EQ(restarts, 1);
}

// A non-dictionary record ("junk") sits among four apps, one of them a folder.
TEST_F(HomePageTest, LockAllWritesOneEntryPerRecordInCatalogueOrderBehindTheOverlay) {
    writeCatalogue({app("Zoo", "com.zoo"), app("Games", "folder.games", true), app("Notes", "com.apple.mobilenotes"),
                    app("Alpha", "com.alpha"), Value("junk")});
    openHome();
    ASSERT_TRUE(Automation::tapRow("Lock All"));
    auto sheet = std::dynamic_pointer_cast<platform::ActionSheet>(Automation::topPrompt());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->tag(), 909);
    EXPECT_EQ(sheet->title(), "Lock All Applications?");
    EXPECT_EQ(sheet->buttonTitles(), (std::vector<std::string>{"Lock All", "Cancel"}));
    EXPECT_EQ(sheet->destructiveButtonIndex(), 1);
    EXPECT_EQ(sheet->actionSheetStyle(), platform::ActionSheetStyle::BlackTranslucent);
    press("Lock All");

    // While the overlay is up the table ignores touches.
    ASSERT_TRUE(page->lockHud());
    EXPECT_EQ(page->lockHud()->text(), "Locking All Applications...");
    EXPECT_EQ(page->lockHud()->frame(), (platform::Rect{136, 350, 200, 160}));
    EXPECT_FALSE(page->isTableEnabled());
    watchPosts();
    // At 0.49 s the two old entries are still stored; the write lands at 0.5 s.
    Automation::wait(0.49);
    EXPECT_EQ(stored("Identifiers").asArray()->size(), 2u) << "nothing before the overlay had its half second";
    Automation::wait(0.01);
    // Everything is written before the first name is posted.
    ASSERT_EQ(posts.size(), 2u);
    // Both posts already carry all four entries and TempUnlock false, so every write comes before
    // the first post.
    for (const auto& post : posts) {
        EXPECT_EQ(post["Identifiers"].asArray()->size(), 4u) << post.name;
        EXPECT_EQ(post["TempUnlock"], Value(false)) << post.name;
    }
    // The catalogue replaces the entries in its own order, neither sorted nor merged; the folder
    // flag is kept and every entry takes the universal password "1234".
    EXPECT_EQ(stored("Identifiers"),
              Value(Array{entry("com.zoo", "1234"), entry("folder.games", "1234", true),
                          entry("com.apple.mobilenotes", "1234"), entry("com.alpha", "1234")}))
        << "the custom password of Maps is dropped";
    EXPECT_EQ(stored("TempUnlock"), Value(false));
    // The four identifiers in catalogue order; the junk record adds none.
    EXPECT_EQ(stored("TempAppCheck"), Value(Array{"com.zoo", "folder.games", "com.apple.mobilenotes", "com.alpha"}));
    // The locked-icons reload is posted before the photo-camera reload.
    EXPECT_EQ(darwinSince(0), (std::vector<std::string>{kReloadLockedIcons, kReloadPhotoCamera}));
    EXPECT_FALSE(page->lockHud());
    EXPECT_TRUE(page->isTableEnabled());
}

// Unlock All leaves no entries and drops the custom "77", keeping the universal password as the
// only known one.
TEST_F(HomePageTest, UnlockAllEmptiesTheEntriesAndKeepsOnlyTheUniversalPassword) {
    writeCatalogue({app("Photos", "com.apple.mobileslideshow"), app("Maps", "com.apple.Maps")});
    openHome();
    ASSERT_TRUE(Automation::tapRow("Unlock All"));
    auto sheet = Automation::topPrompt();
    EXPECT_EQ(sheet->tag(), 868);
    EXPECT_EQ(sheet->title(), "Unlock All Applications?");
    EXPECT_EQ(sheet->buttonTitles(), (std::vector<std::string>{"Unlock All", "Cancel"}));
    press("Unlock All");
    ASSERT_TRUE(page->unlockHud());
    EXPECT_EQ(page->unlockHud()->text(), "Unlocking All Applications...");
    watchPosts();
    Automation::wait(0.5);
    // The empty "Identifiers" and the rest are written before the first post.
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0].name, "zelt.corvanepro.reload.locked.icons");
    // The first post already carries the empty entries.
    EXPECT_EQ(posts[0]["Identifiers"], Value(Array{}));
    EXPECT_EQ(posts[0]["CustomPasswords"], Value(Array{"1234"}));
    EXPECT_EQ(posts[0]["TempUnlock"], Value(true));
    EXPECT_EQ(stored("Identifiers"), Value(Array{}));
    EXPECT_EQ(stored("CustomPasswords"), Value(Array{"1234"}));
    EXPECT_EQ(stored("TempUnlock"), Value(true));
    // Lists the catalogue's identifiers even though nothing is locked.
    EXPECT_EQ(stored("TempAppCheck"), Value(Array{"com.apple.mobileslideshow", "com.apple.Maps"}));
    EXPECT_EQ(darwinSince(0), (std::vector<std::string>{kReloadLockedIcons, kReloadPhotoCamera}));
    EXPECT_FALSE(page->unlockHud());
    EXPECT_TRUE(page->isTableEnabled());
}

// With no catalogue file, Lock All has nothing to read.
TEST_F(HomePageTest, WithoutTheCatalogueLockAllDoesNothingAndUnlockAllStillEmpties) {
    openHome();
    Dictionary before = preferences();
    Automation::tapRow("Lock All");
    press("Lock All");
    Automation::wait(0.5);
    // Nothing is stored or posted, and the overlay goes away with the table usable again.
    EXPECT_EQ(preferences(), before);
    EXPECT_TRUE(darwinSince(0).empty());
    EXPECT_FALSE(page->lockHud());
    EXPECT_TRUE(page->isTableEnabled());

    Automation::tapRow("Unlock All");
    press("Unlock All");
    Automation::wait(0.5);
    Dictionary expected = before;
    // Only Identifiers changes: CustomPasswords keeps "77", and neither TempUnlock nor
    // TempAppCheck is written.
    expected["Identifiers"] = Value(Array{});
    EXPECT_EQ(preferences(), expected) << "the known passwords and the last change stay";
    // The same two notifications go out as when a catalogue exists.
    EXPECT_EQ(darwinSince(0), (std::vector<std::string>{kReloadLockedIcons, kReloadPhotoCamera}));
}

TEST_F(HomePageTest, LockAllLocksNothingWithAPasswordOfAnotherTypeAndSaysSo) {
    writeCatalogue({app("Photos", "com.apple.mobileslideshow")});
    // An array and a boolean are both refused as a password to lock with.
    for (const Value& universal : {Value(Array{"1234"}), Value(true)}) {
        SCOPED_TRACE(universal.description());
        openHome({{"UniversalPassword", universal}});
        Dictionary before = preferences();
        // Marks the history so each round checks only its own notifications.
        std::size_t mark = platform::DarwinNotifyCenter::shared().history().size();
        Automation::tapRow("Lock All");
        press("Lock All");
        Automation::wait(0.5);
        EXPECT_EQ(preferences(), before);
        EXPECT_TRUE(darwinSince(mark).empty());
        ASSERT_TRUE(topAlert()) << "the owner asked for a lock that cannot be made";
        EXPECT_EQ(topAlert()->title(), "Password Error!");
        EXPECT_EQ(topAlert()->message(),
                  "The stored password is not one the applications can be locked with, so nothing was locked.");
        EXPECT_EQ(topAlert()->buttonTitles(), std::vector<std::string>{"Dismiss"});
        press("Dismiss");
        // Back to the root so the next round pushes a fresh page.
        root->popToRootViewControllerAnimated(false);
    }
}

// A catalogue cut in half, an empty file and a well-formed one with no records all count as a
// failed read.
TEST_F(HomePageTest, LockAllOverACatalogueThatGivesNoRecordsUnlocksNothing) {
    writeCatalogue({app("Photos", "com.apple.mobileslideshow"), app("Notes", "com.apple.mobilenotes")});
    // Read after writing, so the first case is half of a real catalogue.
    const std::string whole = device.readHostFile(kCataloguePath);
    const std::string cases[] = {whole.substr(0, whole.size() / 2), "",
                                 "<plist><dict><key>ApplicationData</key><array/></dict></plist>"};
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(bytes);
        openHome();
        // Written after opening; since the lock still fails, the catalogue is read when Lock All
        // runs, not when the page opens.
        device.writeHostFile(kCataloguePath, bytes);
        Dictionary before = preferences();
        std::size_t mark = platform::DarwinNotifyCenter::shared().history().size();
        Automation::tapRow("Lock All");
        press("Lock All");
        Automation::wait(0.5);
        EXPECT_EQ(preferences(), before) << "the lock entries stay as they were";
        EXPECT_TRUE(darwinSince(mark).empty());
        ASSERT_TRUE(topAlert());
        EXPECT_EQ(topAlert()->title(), "Loading Error");
        EXPECT_EQ(topAlert()->message(),
                  "The list of applications could not be read, so nothing was locked. Please try again.");
        EXPECT_EQ(topAlert()->buttonTitles(), std::vector<std::string>{"Dismiss"});
        press("Dismiss");
        EXPECT_FALSE(page->lockHud());
        EXPECT_TRUE(page->isTableEnabled());
        root->popToRootViewControllerAnimated(false);
    }
}

// Cancel on either sheet writes nothing, even after waiting past the half-second delay.
TEST_F(HomePageTest, CancelOnTheSheetsDoesNothing) {
    writeCatalogue({app("Photos", "com.apple.mobileslideshow")});
    openHome();
    Dictionary before = preferences();
    for (const char* row : {"Lock All", "Unlock All"}) {
        Automation::tapRow(row);
        press("Cancel");
    }
    Automation::wait(1);
    EXPECT_EQ(preferences(), before);
    EXPECT_FALSE(page->lockHud() || page->unlockHud());
    EXPECT_TRUE(darwinSince(0).empty());
}

// Both change rows ask for the password first and open their page only for the universal password.
TEST_F(HomePageTest, ChangePagesOpenOnlyForTheUniversalPassword) {
    struct Case {
        const char* row;
        int tag;
        const char* title;
    };
    const Case cases[] = {{"Change Password", 73, "Change Password"}, {"Change Safety Word", 64, "Change Safety Word"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        // ShowNumbers is off, so the check uses the default keyboard.
        openHome({{"ShowNumbers", false}});
        ASSERT_TRUE(Automation::tapRow(c.row));
        auto check = topAlert();
        ASSERT_TRUE(check);
        EXPECT_EQ(check->tag(), c.tag);
        EXPECT_EQ(check->title(), "Enter Your Password");
        EXPECT_EQ(check->message(), "Please enter your password to continue.");
        EXPECT_EQ(check->buttonTitles(), (std::vector<std::string>{"Enter", "Cancel"}));
        EXPECT_EQ(check->textFieldAtIndex(0)->keyboardType(), platform::KeyboardType::Default);
        press("Cancel");
        EXPECT_EQ(root->viewControllers().size(), 2u);

        Automation::tapRow(c.row);
        // "77" is a custom password and is refused here too.
        type("77");
        press("Enter");
        EXPECT_EQ(topAlert()->title(), "Password Error");
        EXPECT_EQ(topAlert()->message(), "Your password is incorrect.");
        press("Dismiss");
        EXPECT_EQ(root->viewControllers().size(), 2u);

        Automation::tapRow(c.row);
        type("1234");
        press("Enter");
        auto change = std::dynamic_pointer_cast<PasswordSettingsView>(root->topViewController());
        ASSERT_TRUE(change);
        EXPECT_EQ(change->navigationItem().title, c.title);
        EXPECT_EQ(change->contentSize(), (platform::Size{320, 416}));
        root->popToRootViewControllerAnimated(false);
    }
}

// Every save after the damage shows the same alert and leaves the damaged bytes and the
// notifications untouched.
TEST_F(HomePageTest, ADamagedFileIsToldToTheOwnerAndNeverOverwritten) {
    writeCatalogue({app("Photos", "com.apple.mobileslideshow")});
    openHome();
    const std::string bytes = damage();
    auto expectSaveError = [&](const char* what) {
        SCOPED_TRACE(what);
        auto alert = topAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), "Save Error!");
        EXPECT_EQ(alert->message(), "Your settings could not be saved.");
        EXPECT_EQ(alert->buttonTitles(), std::vector<std::string>{"Dismiss"});
        press("Dismiss");
        EXPECT_EQ(device.readHostFile(kPreferencePath), bytes);
        EXPECT_TRUE(darwinSince(0).empty());
    };

    ASSERT_TRUE(Automation::setSwitch("LockIcon", true));
    expectSaveError("a switch");
    // The row is back off, since the on value was never stored.
    EXPECT_FALSE(shows("LockIcon")) << "the row shows what is stored";

    ASSERT_TRUE(Automation::setSwitch("FastLockSetting", false));
    press("Respring!");
    expectSaveError("fast lock");
    EXPECT_EQ(restarts, 0) << "no restart for a change that was not stored";

    ASSERT_TRUE(Automation::tapRow("Lock All"));
    press("Lock All");
    Automation::wait(0.5);
    expectSaveError("lock all");
    // The table is usable again after a failed lock all.
    EXPECT_TRUE(page->isTableEnabled());

    ASSERT_TRUE(Automation::tapRow("Unlock All"));
    press("Unlock All");
    Automation::wait(0.5);
    expectSaveError("unlock all");
}

// The file is damaged after the check passes and before the new password, so only the final save
// meets it.
TEST_F(HomePageTest, ADamagedFileStopsATypeChange) {
    openHome();
    ASSERT_TRUE(Automation::setSwitch("NumberPassword", false));
    press("Continue");
    type("1234");
    press("Enter");
    const std::string bytes = damage();
    type("abcd");
    press("Enter");
    ASSERT_TRUE(topAlert());
    EXPECT_EQ(topAlert()->title(), "Save Error!");
    EXPECT_EQ(device.readHostFile(kPreferencePath), bytes);
}

// A started Lock All still finishes after the page is gone, while anything only on screen closes
// without acting.
TEST_F(HomePageTest, LeavingSettingsDismissesEverythingButFinishesAStartedLockAll) {
    writeCatalogue({app("Photos", "com.apple.mobileslideshow")});
    openHome();
    std::weak_ptr<CorvaneProSettingsAppDelegate> weak = page;
    Automation::tapRow("Lock All");
    press("Lock All");
    // Leaving comes 0.2 s into the half-second delay.
    Automation::wait(0.2);
    // Dropping the test's reference lets the expiry check below show that the pending lock keeps
    // no strong hold on the page.
    page.reset();
    Automation::background();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(root->viewControllers().size(), 1u);
    // Another 0.3 s reaches the half second.
    Automation::wait(0.3);
    // Only the one catalogue record is locked, under the universal password.
    EXPECT_EQ(stored("Identifiers"), Value(Array{entry("com.apple.mobileslideshow", "1234")}))
        << "the owner chose to lock everything";
    EXPECT_EQ(darwinSince(0), (std::vector<std::string>{kReloadLockedIcons, kReloadPhotoCamera}));

    // Sheets and prompts of the page go without acting.
    for (const char* row : {"Lock All", "Change Password"}) {
        SCOPED_TRACE(row);
        openHome();
        Dictionary before = preferences();
        Automation::tapRow(row);
        ASSERT_TRUE(Automation::topPrompt());
        page.reset();
        Automation::background();
        EXPECT_FALSE(Automation::topPrompt());
        // A second is past the half-second delay, so a lock that still ran would show in the
        // preferences.
        Automation::wait(1);
        EXPECT_EQ(preferences(), before);
    }
}

// The Other Settings page and a change page are both popped when the app goes to the background.
TEST_F(HomePageTest, LeavingSettingsClosesTheChangeAndOtherSettingsPages) {
    openHome();
    Automation::tapRow("Other Settings");
    EXPECT_EQ(root->topViewController()->navigationItem().title, "Other Settings");
    // Back to the home page before opening a change page.
    Automation::back();
    Automation::tapRow("Change Safety Word");
    type("1234");
    press("Enter");
    ASSERT_TRUE(std::dynamic_pointer_cast<PasswordSettingsView>(root->topViewController()));
    page.reset();
    Automation::background();
    EXPECT_EQ(root->viewControllers().size(), 1u);

    openHome();
    Automation::tapRow("Other Settings");
    page.reset();
    Automation::background();
    EXPECT_EQ(root->viewControllers().size(), 1u);
}

} // namespace
} // namespace corvane::testing
