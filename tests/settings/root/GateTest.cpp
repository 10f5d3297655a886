// The password gate in front of the settings, safety-word recovery, the home
// page's safety-word check, and what closing the Settings app does to them.

#include "platform/uikit/Button.h"
#include "platform/uikit/ImageView.h"
#include "settings/root/SettingsFixture.h"
#include "settings/store/NotificationNames.h"

namespace corvane::testing {
namespace {

using platform::Automation;
using platform::Dictionary;

// Fixture for the gate tests: each test writes its preferences and opens the page through
// openWith, then drives the prompts with Automation and inspects the top alert.
class GateTest : public SettingsTest {
protected:
    // Writes a baseline where the gate is on (LockSelf true), the universal password is "ab12",
    // the safety word is "Blue" and one lock entry uses the custom password "9999", then opens the
    // page. Keys in extra are laid over the baseline: openWith({{"LockSelf", false}}) keeps
    // everything else and only turns the gate off, while a key not in the baseline, such as
    // NoEnterButton, is added.
    std::shared_ptr<CorvaneProSettingsAppDelegate> openWith(Dictionary extra) {
        Dictionary prefs{{"FirstOpened", "Approved"}, {"NewLock", "NewMethod"}, {"UniversalPassword", "ab12"},
                         {"SafetyWord", "Blue"},      {"LockSelf", true},       {"ShowNumbers", false},
                         {"CustomPasswords", platform::Array{"ab12", "9999"}},
                         {"Identifiers", platform::Array{Value(Dictionary{{"BundleID", "com.apple.Maps"}, {"Password", "9999"}, {"IsFolder", false}})}}};
        // Runs after the baseline is built, so on a duplicate key the caller's value wins.
        for (auto& [k, v] : extra) prefs[k] = v;
        // Written before open() so the page meets these values as it opens and raises the gate
        // from them.
        writePreferences(prefs);
        return open();
    }
    // Gives an empty string when no alert is up, so a caller can compare the title without a null
    // check.
    std::string title() {
        auto alert = topAlert();
        return alert ? alert->title() : std::string();
    }
    using Value = platform::Value;
};

// Each case reopens the page, so every attempt meets a fresh gate rather than one left by the case
// before.
TEST_F(GateTest, GateWithEnterButtonOpensOnlyForTheUniversalPasswordExactly) {
    struct Case {
        const char* typed;
        bool opens;
    };
    // The refusals show the check is exact: "AB12" fails on case, "ab1" is a prefix, "ab12 " is
    // not trimmed, and "9999" is refused though it is a stored custom password, since only the
    // universal password opens the gate.
    const Case cases[] = {{"ab12", true}, {"AB12", false}, {"9999", false}, {"ab1", false}, {"ab12 ", false}, {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Held for the whole case so the page outlives the prompts it raises.
        auto page = openWith({});
        auto gate = topAlert();
        ASSERT_TRUE(gate);
        EXPECT_EQ(gate->tag(), 19);
        EXPECT_EQ(gate->title(), "Enter Your Password");
        EXPECT_EQ(gate->message(), "Please enter your password to access Corvane Lite.");
        EXPECT_EQ(gate->buttonTitles(), (std::vector<std::string>{"Enter", "Forgot Pass"}));
        EXPECT_EQ(gate->alertViewStyle(), platform::AlertViewStyle::SecureTextInput);
        EXPECT_EQ(gate->textFieldAtIndex(0)->placeholder(), "Enter Password");
        EXPECT_TRUE(Automation::typeText(c.typed));
        Automation::pressButton("Enter");
        // On success no prompt is left; tapping Show Password raises the safety-word check, and
        // Cancel closes it so the case ends with nothing on screen.
        if (c.opens) {
            EXPECT_FALSE(Automation::topPrompt());
            EXPECT_TRUE(Automation::tapRow("Show Password")) << "the settings are usable";
            Automation::pressButton("Cancel");
        } else {
            // A refusal replaces the gate with a new prompt of the same tag and an empty field; a
            // prompt count of one shows no error alert was stacked on it.
            auto again = topAlert();
            ASSERT_TRUE(again);
            EXPECT_NE(again, gate) << "a fresh gate";
            EXPECT_EQ(again->tag(), 19);
            EXPECT_EQ(again->textFieldAtIndex(0)->text(), "");
            EXPECT_EQ(platform::Application::shared().prompts().size(), 1u) << "no error message";
            again->dismissWithClickedButtonIndex(5, false);
        }
        // Pops the page so the next openWith pushes a new one onto the root.
        root->popViewControllerAnimated(false);
    }
}

TEST_F(GateTest, OddlyTypedValuesAreComparedByTheirTextAndReadAsFalseSwitches) {
    // A number stored as the password is its decimal text; switches of the wrong
    // type read as off.
    openWith({{"UniversalPassword", 1234}, {"SafetyWord", 42}, {"LockSelf", "YES"},
              {"NoEnterButton", platform::Array{Value(true)}}, {"ShowNumbers", Dictionary{{"On", true}}}});
    auto gate = topAlert();
    ASSERT_TRUE(gate);
    // The Enter button is still there for the array under NoEnterButton, and the keyboard below
    // stays default for the dictionary under ShowNumbers.
    EXPECT_EQ(gate->buttonTitles(), (std::vector<std::string>{"Enter", "Forgot Pass"}));
    EXPECT_EQ(gate->textFieldAtIndex(0)->keyboardType(), platform::KeyboardType::Default);
    Automation::pressButton("Forgot Pass");
    // The integer safety word 42 is matched by typing its decimal text "42".
    Automation::typeText("42");
    Automation::pressButton("Enter");
    ASSERT_TRUE(topAlert());
    // The integer password comes back as its text, written straight after "is:" with no space.
    EXPECT_EQ(topAlert()->message(), "Your password is:1234");
    // Dismiss returns to the gate, where typing that same text opens the settings.
    Automation::pressButton("Dismiss");
    Automation::typeText("1234");
    Automation::pressButton("Enter");
    EXPECT_FALSE(Automation::topPrompt());
}

TEST_F(GateTest, GateKeyboardFollowsShowNumbers) {
    for (bool numbers : {true, false}) {
        openWith({{"ShowNumbers", numbers}});
        ASSERT_TRUE(topAlert());
        EXPECT_EQ(topAlert()->textFieldAtIndex(0)->keyboardType(),
                  numbers ? platform::KeyboardType::NumberPad : platform::KeyboardType::Default);
        // Closes the gate from code rather than through a labelled button, then pops the page so
        // the next round opens anew.
        topAlert()->dismissWithClickedButtonIndex(5, false);
        root->popViewControllerAnimated(false);
    }
}

// With NoEnterButton on, the gate has only Forgot Password and checks the field as it changes
// instead of on a press.
TEST_F(GateTest, WithoutEnterButtonTheGateClosesOnTheLastCharacterTyped) {
    auto page = openWith({{"NoEnterButton", true}});
    auto gate = topAlert();
    ASSERT_TRUE(gate);
    EXPECT_EQ(gate->tag(), 19);
    EXPECT_EQ(gate->buttonTitles(), std::vector<std::string>{"Forgot Password"});
    auto field = gate->textFieldAtIndex(0);
    EXPECT_EQ(field->placeholder(), "Enter Password");
    EXPECT_TRUE(field->isSecureTextEntry());
    // Watch how the gate closes: the page stays the field's delegate, which does the check.
    struct Recorder : platform::AlertViewDelegate {
        std::vector<int> clicked, dismissed;
        void alertView(platform::AlertView&, int index) override { clicked.push_back(index); }
        void alertViewDidDismiss(platform::AlertView&, int index) override { dismissed.push_back(index); }
    };
    // Replaces the gate's delegate so the test sees which callbacks fire when the gate closes; the
    // check keeps working because the page stays the text field's delegate.
    auto recorder = std::make_shared<Recorder>();
    gate->setDelegate(recorder);
    // "ab13" has the password's length but not its text, so the gate stays: the whole text is
    // compared, not the count of characters.
    EXPECT_TRUE(Automation::typeText("ab13"));
    EXPECT_TRUE(gate->isVisible());
    // A backspace removes the last character; the prefix "ab1" left behind does not close the gate
    // either.
    EXPECT_TRUE(Automation::typeText("\b"));
    EXPECT_EQ(field->text(), "ab1");
    EXPECT_TRUE(gate->isVisible());
    // Typing "2" makes the text "ab12", equal to the universal password.
    EXPECT_TRUE(Automation::typeText("2"));
    EXPECT_FALSE(gate->isVisible()) << "closed by the key that completes the password, without a press";
    EXPECT_FALSE(Automation::topPrompt());
    EXPECT_TRUE(recorder->clicked.empty()) << "a dismissal from code runs no button handling";
    // Only the did-dismiss callback fires, with index 1.
    EXPECT_EQ(recorder->dismissed, std::vector<int>{1});
}

TEST_F(GateTest, WithoutEnterButtonItsOnlyButtonLeadsToRecovery) {
    openWith({{"NoEnterButton", true}});
    Automation::pressButton("Forgot Password");
    // Tag 37 is the one the recovery prompt carries in the next test.
    EXPECT_EQ(topAlert()->tag(), 37);
}

TEST_F(GateTest, RecoveryShowsThePasswordForTheSafetyWordAndLeadsBackToTheGate) {
    openWith({});
    Automation::pressButton("Forgot Pass");
    auto recovery = topAlert();
    ASSERT_TRUE(recovery);
    EXPECT_EQ(recovery->tag(), 37);
    EXPECT_EQ(recovery->title(), "Enter Your Safety Word");
    EXPECT_EQ(recovery->message(), "Please enter your safety word to view your password.");
    EXPECT_EQ(recovery->buttonTitles(), (std::vector<std::string>{"Cancel", "Enter"}));
    EXPECT_EQ(recovery->textFieldAtIndex(0)->placeholder(), "Enter Safety Word");
    EXPECT_EQ(recovery->textFieldAtIndex(0)->keyboardType(), platform::KeyboardType::Default);

    // "blue" differs from the stored "Blue" only in case and is refused, so the safety-word check
    // is case-sensitive too.
    Automation::typeText("blue");
    Automation::pressButton("Enter");
    ASSERT_TRUE(topAlert());
    EXPECT_NE(topAlert(), recovery) << "a wrong word gives a fresh recovery prompt";
    EXPECT_EQ(topAlert()->tag(), 37);
    // Still one prompt: the refusal replaces the recovery prompt instead of adding an error alert.
    EXPECT_EQ(platform::Application::shared().prompts().size(), 1u);

    Automation::typeText("Blue");
    Automation::pressButton("Enter");
    auto shown = topAlert();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->tag(), 28);
    EXPECT_EQ(shown->title(), "Correct!");
    EXPECT_EQ(shown->message(), "Your password is:ab12");
    EXPECT_EQ(shown->buttonTitles(), std::vector<std::string>{"Dismiss"});
    EXPECT_FALSE(shown->textFieldAtIndex(0));

    // Dismiss goes back to the gate rather than into the settings, so the user still has to type
    // the password shown.
    Automation::pressButton("Dismiss");
    ASSERT_TRUE(topAlert());
    EXPECT_EQ(topAlert()->tag(), 19) << "the password shown never opens the settings by itself";

    Automation::pressButton("Forgot Pass");
    // Cancel on recovery also returns to the gate.
    Automation::pressButton("Cancel");
    ASSERT_TRUE(topAlert());
    EXPECT_EQ(topAlert()->tag(), 19);
}

TEST_F(GateTest, NoStoredSafetyWordRevealsNothing) {
    openWith({});
    // Removed after the page opened, so no safety word is stored when recovery checks.
    PreferenceStore::removeObjectForMyKey(std::string("SafetyWord"));
    Automation::pressButton("Forgot Pass");
    // No typed text stands in for a missing word: "(null)" is refused and the recovery prompt
    // comes back.
    Automation::typeText("(null)");
    Automation::pressButton("Enter");
    ASSERT_TRUE(topAlert());
    EXPECT_EQ(topAlert()->tag(), 37);
}

TEST_F(GateTest, BackButtonLeavesAnEmptyPage) {
    auto page = openWith({});
    auto gate = topAlert();
    ASSERT_TRUE(gate);
    std::shared_ptr<platform::Button> back;
    // Takes the last Button among the gate's subviews; the assertions below pin it to the 35 by 35
    // arrow at (8, 5).
    for (const auto& child : gate->subviews())
        if (auto button = std::dynamic_pointer_cast<platform::Button>(child)) back = button;
    ASSERT_TRUE(back);
    EXPECT_EQ(back->frame(), (platform::Rect{8, 5, 35, 35}));
    ASSERT_TRUE(back->image()) << "the back arrow comes from the bundle";
    EXPECT_EQ(back->image()->size(), (platform::Size{35, 35}));
    EXPECT_TRUE(back->showsTouchWhenHighlighted());

    // (20, 20) lies inside the button's frame, which spans x 8 to 43 and y 5 to 40.
    EXPECT_TRUE(Automation::tapPoint({20, 20}));
    EXPECT_FALSE(Automation::topPrompt());
    // The gate closes without opening anything: no prompt is left and the page has no rows at all.
    EXPECT_TRUE(page->specifiers().empty());
    EXPECT_TRUE(Automation::back());
    EXPECT_EQ(root->viewControllers().size(), 1u);
}

// With LockSelf off the page opens without a gate, and the password is shown only after a
// safety-word check.
TEST_F(GateTest, WithLockSelfOffTheHomePageChecksTheSafetyWord) {
    auto page = openWith({{"LockSelf", false}});
    EXPECT_FALSE(Automation::topPrompt());

    EXPECT_TRUE(Automation::tap("Show Password"));
    auto check = topAlert();
    ASSERT_TRUE(check);
    EXPECT_EQ(check->tag(), 82);
    EXPECT_EQ(check->title(), "Enter Your Safety Word");
    EXPECT_EQ(check->message(), "Please enter your safety word to continue.");
    // Enter comes first here, the reverse of the recovery prompt's Cancel, Enter order.
    EXPECT_EQ(check->buttonTitles(), (std::vector<std::string>{"Enter", "Cancel"}));
    EXPECT_EQ(check->textFieldAtIndex(0)->placeholder(), "Enter Safety Word");
    EXPECT_EQ(check->textFieldAtIndex(0)->keyboardType(), platform::KeyboardType::Default);
    EXPECT_TRUE(check->textFieldAtIndex(0)->isSecureTextEntry());
    Automation::typeText("Blue");
    Automation::pressButton("Enter");
    auto correct = topAlert();
    ASSERT_TRUE(correct);
    EXPECT_EQ(correct->title(), "Correct!");
    EXPECT_EQ(correct->message(), "Your password is:ab12");
    // No delegate, so Dismiss runs no handling and leaves no prompt behind.
    EXPECT_FALSE(correct->delegate());
    Automation::pressButton("Dismiss");
    EXPECT_FALSE(Automation::topPrompt());

    Automation::tap("Show Password");
    Automation::typeText("Red");
    Automation::pressButton("Enter");
    ASSERT_TRUE(topAlert());
    // A wrong word here gives an error alert instead of the fresh prompt recovery gives.
    EXPECT_EQ(topAlert()->title(), "Safety Word Error");
    EXPECT_EQ(topAlert()->message(), "Your safety word is incorrect.");
    Automation::pressButton("Dismiss");

    Automation::tap("Show Password");
    Automation::typeText("Blue");
    // Cancel discards the typed word even when it is right, and nothing is revealed.
    Automation::pressButton("Cancel");
    EXPECT_FALSE(Automation::topPrompt());
}

TEST_F(GateTest, KillAlertsDismissesWithoutActing) {
    auto page = openWith({});
    Automation::pressButton("Forgot Pass");
    ASSERT_EQ(topAlert()->tag(), 37);
    // The posted name closes the recovery prompt without running its buttons' handling.
    platform::NotificationCenter::defaultCenter().postNotification(kCorvaneKillAlerts);
    EXPECT_FALSE(Automation::topPrompt()) << "no handler ran: Cancel would have brought the gate back";
}

// Two root pages, each with its own prompt and the first with a revealed password; leaving the app
// must close both.
TEST_F(GateTest, BackgroundDismissesEveryPromptAndClosesEveryPage) {
    auto page = openWith({{"LockSelf", false}});
    Automation::tap("Show Password");
    Automation::typeText("Blue");
    Automation::pressButton("Enter");
    ASSERT_EQ(title(), "Correct!");
    // A second root page over the first, as a sub-page would be, with its own prompt.
    auto second = open();
    // Raises the recovery prompt on the second page directly.
    second->forgotPass();
    ASSERT_EQ(topAlert()->tag(), 37);
    // Recording starts only now, so posts made during setup are not counted.
    record(kCorvaneKillAlerts);

    Automation::background();
    EXPECT_EQ(posted, (std::vector<std::string>{kCorvaneKillAlerts, kCorvaneKillAlerts}))
        << "resign active and enter background each close everything";
    EXPECT_FALSE(Automation::topPrompt()) << "no handler ran, and the shown password does not outlive the session";
    // Every pushed page is popped, leaving the root controller titled Settings.
    EXPECT_EQ(root->viewControllers().size(), 1u);
    EXPECT_EQ(root->topViewController()->navigationItem().title, "Settings");
}

} // namespace
} // namespace corvane::testing
