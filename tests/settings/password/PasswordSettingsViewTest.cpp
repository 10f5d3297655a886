// The password and safety-word change page: its rows and keyboard, saving with
// Return only, the one merge of a password change with the re-keying of lock
// entries and known passwords, the success alerts that close the page, and what
// leaving Settings or a damaged file does to a save.

#include "platform/uikit/ProgressHUD.h"
#include "settings/password/PasswordSettingsView.h"
#include "settings/root/SettingsFixture.h"
#include "settings/store/NotificationNames.h"
#include "settings/store/Records.h"

namespace corvane::testing {
namespace {

using platform::Array;
using platform::Automation;
using platform::Dictionary;
using platform::Value;

// The password is taken as a Value so a test can store a number, not text, and check that
// re-keying matches it by its text.
Value entry(const std::string& id, const Value& password) {
    return Value(Dictionary{{"BundleID", id}, {"Password", password}, {"IsFolder", false}});
}

class PasswordSettingsViewTest : public SettingsTest {
protected:
    // Baseline file with old password "1234", which appears twice in CustomPasswords and twice
    // among the entries: once as text and once as the number 1234. Each entry in `extra` overrides
    // a key, and one whose value reports `isAbsent` removes the key instead.
    void writeStore(const Dictionary& extra = {}) {
        Dictionary prefs{{"FirstOpened", "Approved"},
                         {"UniversalPassword", "1234"},
                         {"SafetyWord", "blue"},
                         {"ShowNumbers", true},
                         {"CustomPasswords", Array{"1234", "77", "1234"}},
                         {"Identifiers", Array{entry("com.apple.mobileslideshow", Value("1234")),
                                               entry("com.apple.Maps", Value("77")),
                                               entry("com.apple.camera", Value(1234))}}};
        for (const auto& [k, v] : extra) {
            if (v.isAbsent())
                prefs.erase(k);
            else
                prefs[k] = v;
        }
        writePreferences(prefs);
    }
    // The root page pushes the change page once the password was given.
    std::shared_ptr<PasswordSettingsView> push(const std::string& name) {
        page = std::make_shared<PasswordSettingsView>();
        // The name chooses the title, the single row and its keyboard. Names other than "Safety
        // Word" get the Password row.
        page->initForContentSize(CorvaneProSettingsAppDelegate::kChangePageSize, name);
        root->pushViewController(page, true);
        return page;
    }
    // A failed ASSERT here returns only from this helper, not from the calling test, so the caller
    // keeps running after a typing failure.
    void typeAndReturn(const std::string& text) {
        ASSERT_TRUE(Automation::typeText(text)) << Automation::lastError();
        ASSERT_TRUE(Automation::pressReturn()) << Automation::lastError();
    }
    // Reads with a default of false, so a missing key compares as false, not as absent.
    Value stored(const char* key) { return PreferenceStore::getObjectWithKey(std::string(key), false); }
    // Also checks that Dismiss is the only button.
    void expectAlert(const char* title, const char* message) {
        auto alert = topAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), title);
        EXPECT_EQ(alert->message(), message);
        EXPECT_EQ(alert->buttonTitles(), std::vector<std::string>{"Dismiss"});
    }

    std::shared_ptr<PasswordSettingsView> page;
};

TEST_F(PasswordSettingsViewTest, EachNameHasItsTitleRowAndKeyboardWithTheKeyboardUp) {
    struct Case {
        const char* name;
        bool numbers;
        const char* title;
        const char* rowID;
        platform::KeyboardType keyboard;
    };
    // NumberPad appears only for Password with ShowNumbers on. Safety Word keeps Default even with
    // numbers on, and an unknown name still gets "Change " plus the name as its title.
    const Case cases[] = {
        {"Password", true, "Change Password", "Password", platform::KeyboardType::NumberPad},
        {"Password", false, "Change Password", "Password", platform::KeyboardType::ASCIICapable},
        {"Safety Word", true, "Change Safety Word", "SafetyWord", platform::KeyboardType::Default},
        {"Anything", false, "Change Anything", "Password", platform::KeyboardType::ASCIICapable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.numbers ? " numbers" : " letters"));
        writeStore({{"ShowNumbers", c.numbers}});
        push(c.name);
        EXPECT_EQ(page->navigationItem().title, c.title);
        EXPECT_EQ(page->navigationTitle(), c.title);
        auto row = page->specifierForID(c.rowID);
        ASSERT_TRUE(row);
        EXPECT_EQ(page->editableTextSpecifiers().size(), 1u);
        auto field = page->editingField();
        ASSERT_TRUE(field) << "the row is edited as soon as the page shows";
        EXPECT_TRUE(field->isFirstResponder());
        EXPECT_EQ(field->keyboardType(), c.keyboard);
        EXPECT_EQ(field->autocapitalizationType(), platform::AutocapitalizationType::None);
        EXPECT_TRUE(field->isSecureTextEntry());
        // Popping to root between cases makes each push start from the same stack.
        root->popToRootViewControllerAnimated(false);
    }
}

TEST_F(PasswordSettingsViewTest, SafetyWordIsStoredAloneAtOnceAndTheSuccessAlertClosesThePage) {
    struct Case {
        const char* word;
        bool accepted;
    };
    // Length bounds in the cases: one character is rejected, two and fifteen are accepted, and
    // sixteen is rejected. A word of escaped non-ASCII bytes is also accepted.
    const Case cases[] = {{"g", false}, {"gr", true}, {"abcdefghijklmno", true}, {"abcdefghijklmnop", false},
                          {"\xC3\xA9t\xC3\xA9", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        writeStore();
        Dictionary before = preferences();
        // Taken before the push so that the accepted path can show the safety word posts nothing.
        std::size_t posts = platform::DarwinNotifyCenter::shared().history().size();
        push("Safety Word");
        typeAndReturn(c.word);
        if (!c.accepted) {
            expectAlert("Safety Word Error!", "Your safety word must be between 2 and 15 characters.");
            EXPECT_EQ(preferences(), before);
            Automation::pressButton("Dismiss");
            // The one-second wait gives a rejected save time to close the page; the page and typed
            // text must remain.
            Automation::wait(1);
            EXPECT_EQ(root->topViewController(), page) << "the page stays with its text";
            EXPECT_EQ(page->editingField()->text(), c.word);
            root->popToRootViewControllerAnimated(false);
            continue;
        }
        Dictionary expected = before;
        expected["SafetyWord"] = c.word;
        EXPECT_EQ(preferences(), expected);
        EXPECT_EQ(platform::DarwinNotifyCenter::shared().history().size(), posts) << "nothing is posted";
        expectAlert("Success!", "Safety Word Successfully Changed.");
        Automation::pressButton("Dismiss");
        EXPECT_FALSE(Automation::topPrompt());
        EXPECT_FALSE(platform::Application::shared().firstResponder()) << "the keyboard went";
        // Right after Dismiss the page is still on top; it closes only after the short wait,
        // leaving just the root.
        EXPECT_EQ(root->topViewController(), page);
        Automation::wait(0.1);
        EXPECT_EQ(root->viewControllers().size(), 1u);
    }
}

TEST_F(PasswordSettingsViewTest, PasswordChangeRekeysInOneMergeBehindTheOverlayThenTellsTheCompanion) {
    writeStore();
    push("Password");
    typeAndReturn("5678");
    // On Return the overlay appears and the keyboard goes immediately, while the file still holds
    // "1234". The save itself runs only after `Automation::wait`.
    ASSERT_TRUE(page->loadingHud());
    EXPECT_EQ(page->loadingHud()->text(), "Saving Information...");
    EXPECT_EQ(page->loadingHud()->frame(), (platform::Rect{60, 100, 200, 160}));
    EXPECT_FALSE(page->editingField()) << "the keyboard goes away first";
    EXPECT_EQ(stored("UniversalPassword"), Value("1234"));
    // Posts are watched after Return but before the wait, so the reload post made by the deferred
    // save is captured.
    watchPosts();
    Automation::wait(0.1);

    // The companion is told after the merge, at the moment of the post.
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].name, "zelt.corvanepro.reload.passwords");
    EXPECT_EQ(posts[0]["UniversalPassword"], Value("5678"));
    // Trace: ["1234","77","1234"] loses every "1234", leaving ["77"], then "5678" is appended. The
    // post already carries this merged list, so the merge precedes the post.
    EXPECT_EQ(posts[0]["CustomPasswords"], Value(Array{"77", "5678"}));
    EXPECT_EQ(stored("UniversalPassword"), Value("5678"));
    EXPECT_EQ(stored("Identifiers"), Value(Array{entry("com.apple.mobileslideshow", Value("5678")),
                                                 entry("com.apple.Maps", Value("77")),
                                                 entry("com.apple.camera", Value("5678"))}))
        << "every entry of the old password, a number by its text too; the custom one stays";
    EXPECT_EQ(stored("CustomPasswords"), Value(Array{"77", "5678"})) << "every old one goes, the new one comes last";
    EXPECT_EQ(darwinCount(kReloadPasswords), 1u);
    // The overlay is gone once the success alert is up.
    EXPECT_FALSE(page->loadingHud());
    expectAlert("Success!", "Password Successfully Changed.");
    Automation::pressButton("Dismiss");
    Automation::wait(0.1);
    EXPECT_EQ(root->viewControllers().size(), 1u);
}

TEST_F(PasswordSettingsViewTest, PasswordChangeEdgeCases) {
    struct Case {
        const char* name;
        Dictionary start;
        const char* typed;
        Value identifiers;
        Value known;
    };
    // Traces for the cases. Retyping "1234" gives ["77","1234"] and turns the numeric entry into
    // text. "77" gives ["77","77"], since the new value is appended without removing duplicates.
    // Missing lists give an empty Identifiers and ["99"]. A boolean old password matches no text
    // entry, so ["1"] becomes ["1","99"].
    const Case cases[] = {
        {"the same password again", {}, "1234",
         Value(Array{entry("com.apple.mobileslideshow", Value("1234")), entry("com.apple.Maps", Value("77")),
                     entry("com.apple.camera", Value("1234"))}),
         Value(Array{"77", "1234"})},
        {"a custom password as the new one", {}, "77",
         Value(Array{entry("com.apple.mobileslideshow", Value("77")), entry("com.apple.Maps", Value("77")),
                     entry("com.apple.camera", Value("77"))}),
         Value(Array{"77", "77"})},
        {"no lists yet", {{"Identifiers", Value()}, {"CustomPasswords", Value()}}, "99", Value(Array{}),
         Value(Array{"99"})},
        {"a password of another type is no old password",
         {{"UniversalPassword", true}, {"Identifiers", Array{entry("a", Value("1"))}}, {"CustomPasswords", Array{"1"}}},
         "99", Value(Array{entry("a", Value("1"))}), Value(Array{"1", "99"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeStore(c.start);
        push("Password");
        typeAndReturn(c.typed);
        Automation::wait(0.1);
        EXPECT_EQ(stored("UniversalPassword"), Value(c.typed));
        EXPECT_EQ(stored("Identifiers"), c.identifiers);
        EXPECT_EQ(stored("CustomPasswords"), c.known);
        // Dismissing the success alert and waiting lets the page close before the next case pushes
        // again.
        Automation::pressButton("Dismiss");
        Automation::wait(0.1);
    }
}

TEST_F(PasswordSettingsViewTest, PasswordOfBadLengthWritesNothing) {
    // Lengths of one and sixteen characters are rejected before any overlay, write or post
    // happens.
    for (const char* typed : {"1", "1234567890123456"}) {
        SCOPED_TRACE(typed);
        writeStore();
        Dictionary before = preferences();
        push("Password");
        typeAndReturn(typed);
        Automation::wait(0.1);
        expectAlert("Password Error!", "Your password must be between 2 and 15 characters.");
        EXPECT_EQ(preferences(), before);
        EXPECT_EQ(darwinCount(kReloadPasswords), 0u);
        EXPECT_FALSE(page->loadingHud());
        Automation::pressButton("Dismiss");
        Automation::wait(1);
        EXPECT_EQ(root->topViewController(), page);
        root->popToRootViewControllerAnimated(false);
    }
}

TEST_F(PasswordSettingsViewTest, KillAlertsDismissesTheSuccessAlertWithoutClosingThePage) {
    writeStore();
    push("Safety Word");
    typeAndReturn("green");
    ASSERT_TRUE(topAlert());
    // The kill notification goes through the local notification center. It removes the alert
    // without running Dismiss, so the page does not close.
    platform::NotificationCenter::defaultCenter().postNotification(kCorvaneKillAlerts);
    EXPECT_FALSE(Automation::topPrompt());
    Automation::wait(1);
    EXPECT_EQ(root->topViewController(), page);
}

// The page is dropped and the app backgrounded right after Return. The page is released and
// popped, yet the save, the single reload post and the absence of any alert show the deferred save
// does not need the page alive.
TEST_F(PasswordSettingsViewTest, LeavingSettingsRightAfterReturnStillSavesThePassword) {
    writeStore();
    std::weak_ptr<PasswordSettingsView> weak = push("Password");
    typeAndReturn("5678");
    page.reset();
    Automation::background();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(root->viewControllers().size(), 1u);
    Automation::wait(0.1);
    EXPECT_EQ(stored("UniversalPassword"), Value("5678"));
    EXPECT_EQ(stored("CustomPasswords"), Value(Array{"77", "5678"}));
    EXPECT_EQ(darwinCount(kReloadPasswords), 1u);
    EXPECT_FALSE(Automation::topPrompt());
}

TEST_F(PasswordSettingsViewTest, ADamagedFileGivesASaveErrorAndKeepsThePage) {
    // Both names hit the same truncated file. The save error leaves the bytes unchanged, sends no
    // reload post, and keeps the page open.
    for (const char* name : {"Password", "Safety Word"}) {
        SCOPED_TRACE(name);
        const std::string bytes = "<plist><dict><key>UniversalPassword</key>";
        device.writeHostFile(kPreferencePath, bytes);
        push(name);
        typeAndReturn("5678");
        Automation::wait(0.1);
        expectAlert("Save Error!", "Your settings could not be saved.");
        EXPECT_EQ(device.readHostFile(kPreferencePath), bytes);
        EXPECT_EQ(darwinCount(kReloadPasswords), 0u);
        Automation::pressButton("Dismiss");
        Automation::wait(1);
        EXPECT_EQ(root->topViewController(), page);
        root->popToRootViewControllerAnimated(false);
    }
}

TEST_F(PasswordSettingsViewTest, PopAllControllersClosesOnlyChangePagesOnTop) {
    writeStore();
    auto other = std::make_shared<platform::ListController>();
    root->pushViewController(other, false);
    push("Password");
    push("Safety Word");
    // The first call pops both change pages and stops at the ListController. The second finds no
    // change page on top and leaves the root and list in place.
    PasswordSettingsView::popAllControllers();
    EXPECT_EQ(root->topViewController(), other);
    PasswordSettingsView::popAllControllers();
    EXPECT_EQ(root->viewControllers().size(), 2u);
}

} // namespace
} // namespace corvane::testing
