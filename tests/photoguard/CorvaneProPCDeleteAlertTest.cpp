// The guard's password prompt on its own: what it expects, how it closes, and
// what it closes. The guarded view is an image picker presented by a page of a
// fresh app; the prompt is given that page, as the guard gives it.

#include "photoguard/CorvaneProPCDeleteAlert.h"

#include "platform/camera/WPadCameraPageController.h"
#include "platform/foundation/AppContext.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/ImagePickerController.h"
#include "platform/uikit/PopoverController.h"
#include "support/TestDevice.h"

#include <gtest/gtest.h>

namespace {

using corvane::CorvaneProPCDeleteAlert;
using platform::Array;
using platform::Dictionary;
using platform::Value;

// Builds one Identifiers element for the Photos or Camera lookup, with IsFolder set to false. The
// Password key is added only when the given value is not absent, so passing Value() makes an entry
// with no password at all. The cases use that to reach the universal-password fallback or to leave
// nothing to expect.
Value entry(const Value& bundleID, const Value& password) {
    Dictionary d{{"BundleID", bundleID}, {"IsFolder", false}};
    if (!password.isAbsent()) d["Password"] = password;
    return d;
}

// Every test starts inside a Photos app context, with a fresh root controller that already
// presents a photo-library picker. Whether that picker is still presented afterwards shows whether
// the prompt closed the guarded view or left it open.
class DeleteAlertTest : public corvane::testing::DeviceTest {
protected:
    // app is declared before scope, so it already exists when scope is built from it. The Photos
    // context is therefore current for every view the constructor body creates.
    DeleteAlertTest() : scope(app) {
        root = std::make_shared<platform::ViewController>();
        platform::Application::shared().setRootViewController(root);
        // The picker is presented without animation, so pickerOpen() already holds when each test
        // body begins.
        picker = std::make_shared<platform::ImagePickerController>(platform::ImagePickerControllerSourceType::PhotoLibrary);
        root->presentViewController(picker, false);
    }

    // The prompt as the guard makes it for a picker of root; null when none is shown.
    std::shared_ptr<CorvaneProPCDeleteAlert> prompt(const Value& info, bool isPhotos = true) {
        // The two trailing flags stay false here. In the last test, the third flag set to true
        // goes with a camera page's camera roll and the fourth with a popover.
        auto alert = CorvaneProPCDeleteAlert::alloc();
        alert->initWithInfoDict(info, isPhotos, false, false);
        // Hands the prompt the controller it guards, as the guard does. Cancel and a wrong Enter
        // dismiss what this controller presents.
        alert->setPViewControl(root);
        // Returns the application's topmost prompt, not alert itself. An alert built from unusable
        // preferences therefore yields null even though the object exists.
        return std::dynamic_pointer_cast<CorvaneProPCDeleteAlert>(platform::Application::shared().topPrompt());
    }

    // Sends each string as one key press to the first text field. In live-check mode the typed
    // text is compared after every key, so "\b" acts as a backspace between presses.
    static void type(CorvaneProPCDeleteAlert& alert, const std::vector<std::string>& keys) {
        auto field = alert.textFieldAtIndex(0);
        for (const auto& key : keys) field->typeKey(key);
    }

    // True only while root presents this very picker. Cancel or a wrong password turns it false.
    bool pickerOpen() const { return root->presentedViewController() == picker; }
    // Counts every prompt the application shows, including the separate "Wrong Password!" alert.
    std::size_t promptCount() const { return platform::Application::shared().prompts().size(); }

    platform::AppContext app{"Photos"};
    platform::AppContext::Scope scope;
    std::shared_ptr<platform::ViewController> root;
    std::shared_ptr<platform::ImagePickerController> picker;
};

// The expected password comes from the first Identifiers entry whose BundleID matches the guarded
// app: Photos when isPhotos is true, Camera otherwise. That entry's Password counts only if it is
// a string or a number. Otherwise UniversalPassword is used under the same type rule, and nullopt
// is returned when neither qualifies. In "odd elements skipped", the string "x", the number 3 and
// the entry with a numeric BundleID are passed over, so entry(photos, "22") gives "22".
TEST_F(DeleteAlertTest, ExpectedPasswordComesFromTheAppsEntryElseTheUniversalPassword) {
    const Value photos("com.apple.mobileslideshow"), camera("com.apple.camera");
    struct Case {
        const char* what;
        Dictionary info;
        bool isPhotos;
        // nullopt means no password can be expected at all, not an empty one.
        std::optional<std::string> expected;
    } cases[] = {
        {"own entry wins", {{"Identifiers", Array{entry(camera, "11"), entry(photos, "22")}}, {"UniversalPassword", "99"}}, true, "22"},
        {"camera entry for the camera", {{"Identifiers", Array{entry(photos, "22"), entry(camera, "11")}}, {"UniversalPassword", "99"}}, false, "11"},
        {"first matching entry", {{"Identifiers", Array{entry(photos, "22"), entry(photos, "33")}}}, true, "22"},
        {"no entry: universal", {{"Identifiers", Array{entry(camera, "11")}}, {"UniversalPassword", "99"}}, true, "99"},
        {"no list: universal", {{"UniversalPassword", "99"}}, true, "99"},
        {"number as its decimal text", {{"Identifiers", Array{entry(photos, Value(4321))}}, {"UniversalPassword", "99"}}, true, "4321"},
        {"universal as a number", {{"UniversalPassword", Value(77)}}, false, "77"},
        {"entry without password: universal", {{"Identifiers", Array{entry(photos, Value())}}, {"UniversalPassword", "99"}}, true, "99"},
        {"entry password of a wrong type: universal", {{"Identifiers", Array{entry(photos, Array{"22"})}}, {"UniversalPassword", "99"}}, true, "99"},
        {"list of a wrong type", {{"Identifiers", "com.apple.mobileslideshow"}, {"UniversalPassword", "99"}}, true, "99"},
        {"odd elements skipped", {{"Identifiers", Array{"x", Value(3), entry(Value(5), "00"), entry(photos, "22")}}, {"UniversalPassword", "99"}}, true, "22"},
        {"nothing to expect", {{"Identifiers", Array{entry(photos, Value())}}}, true, std::nullopt},
        {"universal of a wrong type", {{"UniversalPassword", Dictionary{{"a", "b"}}}}, true, std::nullopt},
        {"empty preferences", {}, true, std::nullopt},
    };
    // No controller is guarded here, because setPViewControl is never called. Only the lookup made
    // by initWithInfoDict is checked.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto alert = CorvaneProPCDeleteAlert::alloc();
        alert->initWithInfoDict(c.info, c.isPhotos, false, false);
        EXPECT_EQ(alert->expectedPassword(), c.expected);
        // Closing each alert with index 5 keeps prompts from piling up across the cases in this
        // one fixture.
        alert->dismissWithClickedButtonIndex(5, false);
    }
}

TEST_F(DeleteAlertTest, LiveCheckClosesOnTheLastRightKeyAndKeepsThePickerOpen) {
    // ShowNumbers true asks for the number pad. Without LaunchButton, the prompt offers only
    // Cancel and checks the text live.
    auto alert = prompt(Dictionary{{"UniversalPassword", "1234"}, {"ShowNumbers", true}});
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Photos");
    EXPECT_EQ(alert->message(), "Please enter your password");
    EXPECT_EQ(alert->buttonTitles(), std::vector<std::string>{"Cancel"});
    auto field = alert->textFieldAtIndex(0);
    EXPECT_TRUE(field->isSecureTextEntry());
    EXPECT_EQ(field->placeholder(), "Enter Password");
    EXPECT_EQ(field->keyboardType(), platform::KeyboardType::NumberPad);
    EXPECT_TRUE(field->isFirstResponder());

    // After three keys the text is "123", which is not yet equal to "1234", so the prompt stays
    // up.
    type(*alert, {"1", "2", "3"});
    EXPECT_TRUE(alert->isVisible());
    // The fourth key makes the text equal "1234", and the prompt closes on that key press with no
    // button pressed. The picker stays presented because the password was right.
    type(*alert, {"4"});
    EXPECT_FALSE(alert->isVisible());
    EXPECT_EQ(promptCount(), 0u);
    EXPECT_TRUE(pickerOpen());
}

// The comparison is exact and case-sensitive. "Ab" typed as "ab" never matches, and a leading
// space keeps " ab" from ever equalling "ab". With "ab" plus a trailing space, the prompt has
// already closed at "b". For "12", the backspace removes "3", so "1" then "2" give "12".
// "pässwort" shows that multibyte keys are compared as text.
TEST_F(DeleteAlertTest, LiveCheckComparesExactlyAndAsIfTypedAtTheEnd) {
    struct Case {
        const char* password;
        std::vector<std::string> keys;
        bool closes;
    } cases[] = {
        {"Ab", {"a", "b"}, false},
        {"ab", {" ", "a", "b"}, false},
        {"ab", {"a", "b", " "}, true}, // closed at "b", before the space
        {"12", {"1", "3", "\b", "2"}, true},
        {"pässwort", {"p", "ä", "s", "s", "w", "o", "r", "t"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.password);
        auto alert = prompt(Dictionary{{"UniversalPassword", c.password}});
        ASSERT_TRUE(alert);
        type(*alert, c.keys);
        // The prompt's visibility, after all the keys are typed, shows whether it closed.
        EXPECT_EQ(!alert->isVisible(), c.closes);
        EXPECT_TRUE(pickerOpen());
        // Cases that leave the prompt open are closed here, so the next case's prompt is the
        // topmost one.
        alert->dismissWithClickedButtonIndex(5, false);
    }
}

// Cancel dismisses the picker whether or not the Enter button is shown. The partly typed "12"
// plays no part.
TEST_F(DeleteAlertTest, CancelClosesThePickerInBothModes) {
    for (bool launchButton : {false, true}) {
        SCOPED_TRACE(launchButton);
        // The fixture lasts the whole loop, so the picker that the first round's Cancel dismissed
        // is presented again.
        if (!pickerOpen()) root->presentViewController(picker, false);
        auto alert = prompt(Dictionary{{"UniversalPassword", "1234"}, {"LaunchButton", launchButton}});
        ASSERT_TRUE(alert);
        type(*alert, {"1", "2"});
        alert->pressButton(CorvaneProPCDeleteAlert::kCancelButtonIndex);
        EXPECT_FALSE(alert->isVisible());
        EXPECT_FALSE(pickerOpen());
        EXPECT_EQ(promptCount(), 0u);
    }
}

// With LaunchButton, the field gets no delegate, so typing checks nothing. Without ShowNumbers,
// the keyboard stays the default one.
TEST_F(DeleteAlertTest, EnterButtonChecksOnlyWhenPressed) {
    auto alert = prompt(Dictionary{{"UniversalPassword", "1234"}, {"LaunchButton", true}});
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->buttonTitles(), (std::vector<std::string>{"Cancel", "Enter"}));
    EXPECT_EQ(alert->textFieldAtIndex(0)->delegate(), nullptr);
    EXPECT_EQ(alert->textFieldAtIndex(0)->keyboardType(), platform::KeyboardType::Default);

    // The right password typed in full still leaves the prompt up. Only Enter compares the text.
    type(*alert, {"1", "2", "3", "4"});
    EXPECT_TRUE(alert->isVisible());
    alert->pressButton(CorvaneProPCDeleteAlert::kEnterButtonIndex);
    EXPECT_FALSE(alert->isVisible());
    EXPECT_TRUE(pickerOpen());
    EXPECT_EQ(promptCount(), 0u);
}

// Each attempt is too short, too long, carries a trailing space, or is empty. Enter rejects every
// one of them, dismisses the picker, and leaves one plain alert with no delegate, which its
// Dismiss button closes.
TEST_F(DeleteAlertTest, WrongPasswordWithEnterClosesThePickerAndSaysSo) {
    for (const char* typed : {"123", "12345", "1234 ", ""}) {
        SCOPED_TRACE(typed);
        if (!pickerOpen()) root->presentViewController(picker, false);
        auto alert = prompt(Dictionary{{"UniversalPassword", "1234"}, {"LaunchButton", true}});
        ASSERT_TRUE(alert);
        // Types one character per key. The empty attempt types nothing and presses Enter on an
        // empty field.
        for (const char* c = typed; *c; ++c) alert->textFieldAtIndex(0)->typeKey(std::string(1, *c));
        alert->pressButton(CorvaneProPCDeleteAlert::kEnterButtonIndex);
        EXPECT_FALSE(pickerOpen());
        auto wrong = std::dynamic_pointer_cast<platform::AlertView>(platform::Application::shared().topPrompt());
        ASSERT_TRUE(wrong);
        EXPECT_EQ(wrong->title(), "Wrong Password!");
        EXPECT_EQ(wrong->message(), "You entered the incorrect password.");
        EXPECT_EQ(wrong->buttonTitles(), std::vector<std::string>{"Dismiss"});
        EXPECT_EQ(wrong->delegate(), nullptr);
        EXPECT_EQ(promptCount(), 1u);
        wrong->pressButton(0);
        EXPECT_EQ(promptCount(), 0u);
    }
}

// With no password to expect, the prompt must not fall back to comparing with
// the text of nothing: no text opens it, and "Cancel" still closes the picker.
TEST_F(DeleteAlertTest, NoExpectedPasswordAcceptsNothing) {
    // This entry has no Password and there is no UniversalPassword, so expectedPassword() is
    // nullopt.
    const Dictionary noPassword{{"Identifiers", Array{entry("com.apple.mobileslideshow", Value())}}};
    for (bool launchButton : {false, true}) {
        SCOPED_TRACE(launchButton);
        if (!pickerOpen()) root->presentViewController(picker, false);
        Dictionary info = noPassword;
        info["LaunchButton"] = launchButton;
        auto alert = prompt(info);
        ASSERT_TRUE(alert);
        // Each attempt starts from a cleared field. None of these three texts may close the
        // live-check prompt.
        for (const char* attempt : {"(null)", "", "0"}) {
            alert->textFieldAtIndex(0)->setText("");
            for (const char* c = attempt; *c; ++c) alert->textFieldAtIndex(0)->typeKey(std::string(1, *c));
            EXPECT_TRUE(alert->isVisible()) << attempt;
        }
        // With nothing to expect, Enter on an empty field is treated as a wrong password. The
        // picker closes and the "Wrong Password!" alert is dismissed with button 0.
        if (launchButton) {
            alert->textFieldAtIndex(0)->setText("");
            alert->pressButton(CorvaneProPCDeleteAlert::kEnterButtonIndex);
            EXPECT_FALSE(pickerOpen());
            platform::Application::shared().topPrompt()->pressButton(0); // "Wrong Password!"
        } else {
            alert->pressButton(CorvaneProPCDeleteAlert::kCancelButtonIndex);
            EXPECT_FALSE(pickerOpen());
        }
        EXPECT_EQ(promptCount(), 0u);
    }
}

// Only a boolean true for ShowNumbers gives the number pad. False, a missing key and an array all
// leave the default keyboard.
TEST_F(DeleteAlertTest, KeyboardFollowsShowNumbers) {
    struct Case {
        Value showNumbers;
        platform::KeyboardType keyboard;
    } cases[] = {
        {true, platform::KeyboardType::NumberPad},
        {false, platform::KeyboardType::Default},
        {Value(), platform::KeyboardType::Default},
        {Array{}, platform::KeyboardType::Default},
    };
    for (const auto& c : cases) {
        Dictionary info{{"UniversalPassword", "12"}};
        // An absent Value leaves the ShowNumbers key out of the dictionary rather than storing an
        // empty value.
        if (!c.showNumbers.isAbsent()) info["ShowNumbers"] = c.showNumbers;
        auto alert = prompt(info);
        ASSERT_TRUE(alert);
        // The failure message names the ShowNumbers value, so a failing case can be told apart.
        EXPECT_EQ(alert->textFieldAtIndex(0)->keyboardType(), c.keyboard) << c.showNumbers.description();
        alert->dismissWithClickedButtonIndex(5, false);
    }
}

// The prompt is the platform's alert view by class too, whichever class the
// process happened to ask for first.
TEST_F(DeleteAlertTest, IsAnAlertViewByClass) {
    // The class name and the isKindOfClass checks go through the runtime's class names, which must
    // chain up to UIAlertView, UIView and NSObject.
    auto alert = prompt(Dictionary{{"UniversalPassword", "12"}});
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->className(), "CorvaneProPCDeleteAlert");
    for (const char* base : {"UIAlertView", "UIView", "NSObject"}) EXPECT_TRUE(alert->isKindOfClass(base)) << base;
}

TEST_F(DeleteAlertTest, BackdropHidesTheScreenBehind) {
    // Passing false for isPhotos makes the prompt speak for Camera, as its title shows.
    auto alert = prompt(Dictionary{{"UniversalPassword", "12"}}, false);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Camera");
    ASSERT_EQ(alert->subviews().size(), 1u);
    const auto& backdrop = alert->subviews().front();
    // The backdrop starts at negative offsets, so it reaches above and to the left of the alert's
    // own origin and covers the screen behind with black.
    EXPECT_EQ(backdrop->frame(), (platform::Rect{-450, -500, 1100, 1250}));
    EXPECT_EQ(backdrop->backgroundColor(), platform::Color::black());
}

// Each shown prompt observes CorvaneSuicide, so two prompts make two observers. Posting the
// notification closes both as the right password would, which leaves the picker presented.
TEST_F(DeleteAlertTest, CorvaneSuicideClosesEveryPromptAsOnTheRightPassword) {
    auto first = prompt(Dictionary{{"UniversalPassword", "12"}});
    auto second = prompt(Dictionary{{"UniversalPassword", "12"}, {"LaunchButton", true}});
    ASSERT_TRUE(first && second);
    EXPECT_EQ(promptCount(), 2u);
    auto& center = platform::NotificationCenter::defaultCenter();
    EXPECT_EQ(center.observerCount("CorvaneSuicide"), 2u);

    center.postNotification("CorvaneSuicide");
    EXPECT_EQ(promptCount(), 0u);
    EXPECT_TRUE(pickerOpen());

    // Once the test drops its last references, the prompt is freed and both observers are gone.
    // The notification center therefore does not keep the prompts alive once they are closed.
    std::weak_ptr<CorvaneProPCDeleteAlert> gone = first;
    first.reset();
    second.reset();
    EXPECT_TRUE(gone.expired());
    EXPECT_EQ(center.observerCount("CorvaneSuicide"), 0u);
}

TEST_F(DeleteAlertTest, WithoutPreferencesNothingIsShown) {
    // Both an absent Value and a non-dictionary give no prompt, no buttons and no observer. The
    // object is freed as soon as the test drops it.
    for (const Value& info : {Value(), Value("not a dictionary")}) {
        auto alert = CorvaneProPCDeleteAlert::alloc();
        alert->initWithInfoDict(info, true, false, false);
        alert->setPViewControl(root);
        EXPECT_FALSE(alert->isVisible());
        EXPECT_EQ(alert->numberOfButtons(), 0);
        std::weak_ptr<CorvaneProPCDeleteAlert> dropped = alert;
        alert.reset();
        EXPECT_TRUE(dropped.expired());
    }
    EXPECT_EQ(promptCount(), 0u);
    EXPECT_EQ(platform::NotificationCenter::defaultCenter().observerCount("CorvaneSuicide"), 0u);
    EXPECT_TRUE(pickerOpen());
}

// The guarded view can be something other than a picker that a controller presents. With the third
// flag set, Cancel dismisses the Camera page's camera roll. With the fourth flag set, Cancel
// dismisses the popover.
TEST_F(DeleteAlertTest, ClosesTheCameraRollOrThePopoverWhenThatIsTheGuardedView) {
    // The camera roll of the Camera page.
    auto page = std::make_shared<platform::WPadCameraPageController>();
    platform::Application::shared().setRootViewController(page);
    page->tapCameraRollThumbnail();
    ASSERT_TRUE(page->cameraRoll());
    auto alert = CorvaneProPCDeleteAlert::alloc();
    // The third argument set to true marks a camera page as the guarded controller, and Cancel
    // then closes the page's camera roll.
    alert->initWithInfoDict(Dictionary{{"UniversalPassword", "12"}}, true, true, false);
    alert->setPViewControl(page);
    alert->pressButton(CorvaneProPCDeleteAlert::kCancelButtonIndex);
    EXPECT_EQ(page->cameraRoll(), nullptr);

    // A popover.
    auto popover = platform::PopoverController::create(std::make_shared<platform::ViewController>());
    ASSERT_TRUE(popover);
    popover->presentPopoverFromRect({10, 10, 1, 1}, false);
    alert = CorvaneProPCDeleteAlert::alloc();
    // The fourth argument set to true marks a popover as the guarded object.
    alert->initWithInfoDict(Dictionary{{"UniversalPassword", "12"}}, true, false, true);
    alert->setPViewControl(popover);
    // Passing nullptr after the popover does not replace it, so Cancel still dismisses the
    // popover.
    alert->setPViewControl(nullptr); // keeps the popover
    alert->pressButton(CorvaneProPCDeleteAlert::kCancelButtonIndex);
    EXPECT_FALSE(popover->isPopoverVisible());
    EXPECT_TRUE(platform::PopoverController::visiblePopovers().empty());
}

} // namespace
