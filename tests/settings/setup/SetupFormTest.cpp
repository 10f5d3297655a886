// The first-run setup form in its modal host: validation order and messages,
// the saving overlay, the password type switch, saving and cancelling.

#include "platform/foundation/FileManager.h"
#include "platform/preferences/SetupController.h"
#include "settings/root/SettingsFixture.h"
#include "settings/setup/CorvaneCustomSetupController.h"
#include "settings/setup/CorvaneSetupController.h"
#include "settings/store/NotificationNames.h"

namespace corvane::testing {
namespace {

using platform::Automation;
using platform::Dictionary;
using platform::Value;

// Every test starts with the setup form open and settled: the settings root is opened, kAppsLoaded
// is posted, the Setup row is tapped, and the presented host and the form it hosts are kept.
// before and grabInfoPosts record the stored preferences and the kGrabInfo post count at that
// point, so a test can compare against the state it started from.
class SetupFormTest : public SettingsTest {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body, so each test can use rootPage,
        // host and form without checking them for null.
        rootPage = open();
        ASSERT_TRUE(rootPage);
        // The first opening's overlay is over; the start page takes touches.
        Automation::wait(0.5);
        notify_post(kAppsLoaded);
        Automation::wait(0);
        ASSERT_TRUE(Automation::tap("Setup"));
        // dynamic_pointer_cast gives null both when nothing is presented and when something of
        // another type is, so the ASSERT rejects either case.
        host = std::dynamic_pointer_cast<CorvaneSetupController>(root->presentedViewController());
        ASSERT_TRUE(host);
        // The form is reached through the host's hostedController, because the host is what was
        // presented.
        form = std::dynamic_pointer_cast<CorvaneCustomSetupController>(host->hostedController());
        ASSERT_TRUE(form);
        // The form switches its keyboards (and clears the password rows) 0.5 s after it opens.
        Automation::wait(0.5);
        // The failure, cancel and damaged-file tests compare preferences() against this snapshot
        // to show that nothing was written.
        before = preferences();
        grabInfoPosts = darwinCount(kGrabInfo);
    }
    // Rows 1, 2 and 3 take the safety word, the password and the confirmation, in that order. A
    // failing ASSERT here returns from fill only, and the calling test goes on with a partly
    // filled form.
    void fill(const std::string& safety, const std::string& password, const std::string& confirm) {
        ASSERT_TRUE(Automation::fillTextRow(1, safety));
        ASSERT_TRUE(Automation::fillTextRow(2, password));
        ASSERT_TRUE(Automation::fillTextRow(3, confirm));
    }
    // The 0.1 s wait covers the delay before the form runs its check, so after save() the alert or
    // the written preferences are already there. Tests that need to see the saving overlay tap
    // Save themselves.
    void save() {
        ASSERT_TRUE(Automation::tap("Save"));
        Automation::wait(0.1);
    }

    std::shared_ptr<CorvaneProSettingsAppDelegate> rootPage;
    std::shared_ptr<CorvaneSetupController> host;
    std::shared_ptr<CorvaneCustomSetupController> form;
    Dictionary before;
    // Number of kGrabInfo posts counted when SetUp finished.
    std::size_t grabInfoPosts = 0;
};

TEST_F(SetupFormTest, FormIsPresentedInItsHostWithNumericKeyboards) {
    EXPECT_EQ(Automation::visiblePage(), form.get());
    EXPECT_EQ(form->navigationItem().rightBarButtonItem->title, "Save");
    EXPECT_EQ(form->navigationItem().rightBarButtonItem->style, platform::BarButtonItemStyle::Done);
    EXPECT_EQ(form->navigationItem().leftBarButtonItem->title, "Cancel");
    EXPECT_EQ(form->navigationItem().leftBarButtonItem->style, platform::BarButtonItemStyle::Bordered);
    EXPECT_TRUE(form->isNumber());
    auto typeRow = form->specifierForID("PasswordType");
    ASSERT_TRUE(typeRow);
    EXPECT_TRUE(form->cellForSpecifier(*typeRow)->isOn());
    EXPECT_EQ(form->navigationItem().title, "Setup Corvane");
    for (const char* id : {"PasswordID", "ConfirmPasswordID"}) {
        auto spec = form->specifierForID(id);
        EXPECT_EQ(spec->keyboardType(), platform::KeyboardType::NumberPad) << id;
        EXPECT_EQ(spec->autocapitalizationType(), platform::AutocapitalizationType::None) << id;
    }
    // The specifier settings are checked above. Tapping the row checks that the focused field
    // actually uses them and has secure entry turned on.
    ASSERT_TRUE(Automation::tap("Password"));
    auto field = Automation::focusedField();
    ASSERT_TRUE(field);
    EXPECT_EQ(field->keyboardType(), platform::KeyboardType::NumberPad);
    EXPECT_TRUE(field->isSecureTextEntry());
}

TEST_F(SetupFormTest, ValidationStopsAtTheFirstFailure) {
    struct Case {
        const char* name;
        const char* safety;
        const char* password;
        const char* confirm;
        const char* title;
        const char* message;
    };
    // Each case fills all three rows again, so nothing carries over from the previous case. The
    // cases show the order of checks: "b" with 1234 and 9999 fails on the safety word even though
    // the passwords differ, so the length check comes before the match check. "abcdefghijklmnop"
    // and "1234567890123456" are 16 characters, one past the limit of 15. "abcd" against "ABCD"
    // shows that the match is case-sensitive.
    const Case cases[] = {
        {"untouched", "", "", "", "Missing Error!", "You must fill out all the text fields."},
        {"no confirmation", "blue", "1234", "", "Missing Error!", "You must fill out all the text fields."},
        {"short safety word and mismatch", "b", "1234", "9999", "Safety Word Error!",
         "Your safety word must be between 2 and 15 characters."},
        {"long safety word", "abcdefghijklmnop", "1234", "1234", "Safety Word Error!",
         "Your safety word must be between 2 and 15 characters."},
        {"short password", "blue", "1", "1", "Password Error!", "Your password must be between 2 and 15 characters"},
        {"16-character password", "blue", "1234567890123456", "1234567890123456", "Password Error!",
         "Your password must be between 2 and 15 characters"},
        {"mismatch", "blue", "1234", "1235", "Password Error!",
         "Your passwords do not match up. Please make sure that your password is the same as your confirm password."},
        {"case differs", "blue", "abcd", "ABCD", "Password Error!",
         "Your passwords do not match up. Please make sure that your password is the same as your confirm password."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fill(c.safety, c.password, c.confirm);
        // Save is tapped here instead of calling save(), because the overlay has to be checked
        // before the 0.1 s wait.
        ASSERT_TRUE(Automation::tap("Save"));
        ASSERT_TRUE(form->loadingHud());
        EXPECT_EQ(form->loadingHud()->text(), "Saving Information...");
        EXPECT_EQ(form->loadingHud()->frame(), (platform::Rect{170, 125, 200, 160}));
        EXPECT_FALSE(topAlert()) << "the check runs 0.1 s later";
        Automation::wait(0.1);
        auto alert = topAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), c.title);
        EXPECT_EQ(alert->message(), c.message);
        EXPECT_EQ(alert->buttonTitles(), std::vector<std::string>{"Dismiss"});
        // With no delegate, dismissing the alert calls nothing back into the form.
        EXPECT_FALSE(alert->delegate());
        EXPECT_FALSE(form->loadingHud()) << "the overlay closes on failure too";
        EXPECT_EQ(preferences(), before);
        EXPECT_EQ(darwinCount(kReloadPasswords), 0u);
        EXPECT_EQ(root->presentedViewController(), host) << "the form stays open";
        // Dismissing clears the alert, so the next case's "no alert yet" check starts from an
        // empty screen.
        Automation::pressButton("Dismiss");
    }
}

TEST_F(SetupFormTest, SavingStoresExactlyThreeKeysThenClosesAndSwitchesTheRootPage) {
    // "123456789012345" is 15 characters, the longest password the form accepts.
    fill("blue", "123456789012345", "123456789012345");
    bool closedBeforeUpdate = false;
    std::size_t reloadsBeforeUpdate = 0;
    // The observer records the state at the moment kUpdateHomePage arrives. This shows the order:
    // the form is already closed, and exactly one kReloadPasswords post has gone out, before the
    // root page switches.
    platform::NotificationCenter::defaultCenter().addObserver(this, kUpdateHomePage, [&](const platform::Notification&) {
        closedBeforeUpdate = root->presentedViewController() == nullptr;
        reloadsBeforeUpdate = darwinCount(kReloadPasswords);
    });
    save();

    Dictionary expected = before;
    expected["SafetyWord"] = "blue";
    expected["UniversalPassword"] = "123456789012345";
    // ShowNumbers is true because the type switch was left at its numeric default.
    expected["ShowNumbers"] = true;
    EXPECT_EQ(preferences(), expected);
    EXPECT_EQ(darwinCount(kReloadPasswords), 1u);
    EXPECT_TRUE(closedBeforeUpdate);
    EXPECT_EQ(reloadsBeforeUpdate, 1u) << "the companion hears of the new password before the root page switches";
    EXPECT_FALSE(root->presentedViewController());
    EXPECT_FALSE(form->loadingHud());
    EXPECT_EQ(homePageRows(*rootPage), kHomePageRows);
    ASSERT_TRUE(topAlert());
    EXPECT_EQ(topAlert()->title(), "Enable Corvane Switch");
}

TEST_F(SetupFormTest, ADamagedFileKeepsTheFormOpenWithASaveError) {
    // The file stops inside its dictionary, so it cannot be read as a property list, and the store
    // refuses to save over it.
    const std::string bytes = "<plist><dict><key>FirstOpened</key>";
    device.writeHostFile(kPreferencePath, bytes);
    // record collects kUpdateHomePage posts into posted, so an empty posted shows that the root
    // page was not switched.
    record(kUpdateHomePage);
    fill("blue", "1234", "1234");
    save();
    ASSERT_TRUE(topAlert());
    EXPECT_EQ(topAlert()->title(), "Save Error!");
    EXPECT_EQ(topAlert()->message(), "Your settings could not be saved.");
    EXPECT_EQ(topAlert()->buttonTitles(), std::vector<std::string>{"Dismiss"});
    EXPECT_EQ(device.readHostFile(kPreferencePath), bytes) << "the damaged file is left as it is";
    EXPECT_EQ(darwinCount(kReloadPasswords), 0u);
    EXPECT_TRUE(posted.empty());
    EXPECT_EQ(root->presentedViewController(), host) << "the form stays open";
    EXPECT_FALSE(form->loadingHud());
    Automation::pressButton("Dismiss");
    // After Dismiss the form is on screen again and can be saved once more.
    EXPECT_EQ(Automation::visiblePage(), form.get());
}

TEST_F(SetupFormTest, TypedTextCountsWithoutLeavingTheRow) {
    // fill leaves the confirmation empty, and it is then typed while its row keeps focus. The save
    // has to read the live field, or it would fail with the missing-field error.
    fill("blue", "4321", "");
    ASSERT_TRUE(Automation::tap("Confirm Password"));
    ASSERT_TRUE(Automation::typeText("4321"));
    save();
    EXPECT_EQ(preferences()["UniversalPassword"], Value("4321"));
}

TEST_F(SetupFormTest, AlphabeticTypeIsStoredAsShowNumbersFalse) {
    // The switch is set before filling because a type switch clears both password rows.
    ASSERT_TRUE(Automation::setSwitch("Numeric Password", false));
    fill("blue", "abc", "abc");
    save();
    EXPECT_EQ(preferences()["ShowNumbers"], Value(false));
}

TEST_F(SetupFormTest, TypeSwitchClearsBothPasswordFieldsAndKeepsTheSafetyWord) {
    fill("blue", "1234", "1234");
    ASSERT_TRUE(Automation::tap("Password"));
    // Typing leaves an edit in progress on the password row, so the first switch also has to end
    // that edit.
    Automation::typeText("5");
    auto password = form->specifierForID("PasswordID");
    auto confirm = form->specifierForID("ConfirmPasswordID");
    // The loop switches first to alphabetic and then back to numeric, refilling the rows in
    // between so each switch starts from filled rows.
    for (bool numeric : {false, true}) {
        SCOPED_TRACE(numeric);
        ASSERT_TRUE(Automation::setSwitch("Numeric Password", numeric));
        EXPECT_EQ(form->isNumber(), numeric);
        EXPECT_TRUE(form->readPreferenceValue(*password).isAbsent());
        EXPECT_TRUE(form->readPreferenceValue(*confirm).isAbsent());
        EXPECT_EQ(form->cellForSpecifier(*password)->text(), "");
        EXPECT_FALSE(form->editingSpecifier()) << "editing ended";
        EXPECT_EQ(password->keyboardType(), numeric ? platform::KeyboardType::NumberPad : platform::KeyboardType::ASCIICapable);
        EXPECT_EQ(confirm->keyboardType(), password->keyboardType());
        // After the clear, grabStrings holds only the safety word and the type, under ShowNumber.
        EXPECT_EQ(form->grabStrings(), (Dictionary{{"SafetyWord", "blue"}, {"ShowNumber", numeric}}));
        fill("blue", "1234", "1234");
    }
}

TEST_F(SetupFormTest, CancelWritesNothingAndLeavesTheStartPage) {
    // Cancel still posts kUpdateHomePage once, yet the root keeps its Setup row, so that post
    // alone does not switch the page.
    record(kUpdateHomePage);
    fill("blue", "1234", "1234");
    ASSERT_TRUE(Automation::tap("Cancel"));
    EXPECT_EQ(posted, std::vector<std::string>{kUpdateHomePage});
    EXPECT_FALSE(root->presentedViewController());
    EXPECT_EQ(preferences(), before);
    EXPECT_TRUE(rootPage->specifierForID("Setup"));
    EXPECT_FALSE(Automation::topPrompt());
    // The one-second wait covers any delayed save, which would show up as a kReloadPasswords post.
    Automation::wait(1);
    EXPECT_EQ(darwinCount(kReloadPasswords), 0u);
}

TEST_F(SetupFormTest, CancelWhileSavingWritesNothing) {
    record(kUpdateHomePage);
    fill("blue", "1234", "1234");
    ASSERT_TRUE(Automation::tap("Save"));
    // Cancel is tapped before the 0.1 s check has run, while the save is still pending.
    ASSERT_TRUE(Automation::tap("Cancel"));
    // The form is still held (here by the test, on the device by its pending call):
    // the save it had scheduled must not run after the owner cancelled.
    Automation::wait(1);
    EXPECT_EQ(preferences(), before);
    EXPECT_EQ(darwinCount(kReloadPasswords), 0u);
    EXPECT_EQ(posted, std::vector<std::string>{kUpdateHomePage});
    EXPECT_TRUE(rootPage->specifierForID("Setup"));
    EXPECT_FALSE(Automation::topPrompt());
}

TEST_F(SetupFormTest, HostHandsEveryBarPressToItsBaseAsButtonOne) {
    // Passes the host its own navigation bar and button index 0. The host must still be presented
    // afterwards.
    host->navigationBar(host->navigationBar(), 0);
    EXPECT_EQ(root->presentedViewController(), host) << "the host never closes itself; the form's buttons decide";
    EXPECT_EQ(CorvaneSetupController().objectClass().superclass()->name(), "PSSetupController");
}

TEST_F(SetupFormTest, BackgroundClosesTheFormWithoutNotifyingButTheSaveFinishes) {
    fill("blue", "1234", "1234");
    // Save is tapped without waiting for its 0.1 s check, so the save is still pending when the
    // app goes to the background.
    Automation::tap("Save");
    record(kUpdateHomePage);
    std::weak_ptr<CorvaneCustomSetupController> weakForm = form;
    // The test drops its own references, so weakForm expiring shows that backgrounding releases
    // the form.
    host.reset();
    form.reset();
    Automation::background();
    EXPECT_FALSE(root->presentedViewController());
    EXPECT_EQ(root->viewControllers().size(), 1u);
    EXPECT_TRUE(weakForm.expired());
    EXPECT_TRUE(posted.empty());
    Automation::wait(1);
    EXPECT_TRUE(posted.empty()) << "nothing fires into the closed form";
    // What the owner saved is not lost with the form: the save it started finishes.
    EXPECT_EQ(preferences().at("UniversalPassword"), platform::Value("1234"));
    EXPECT_EQ(preferences().at("SafetyWord"), platform::Value("blue"));
    EXPECT_EQ(darwinCount(kReloadPasswords), 1u);
}

TEST_F(SetupFormTest, BackgroundClosesAnOpenErrorAlert) {
    // Saving an untouched form brings up the missing-field alert after 0.1 s.
    Automation::tap("Save");
    Automation::wait(0.1);
    ASSERT_EQ(topAlert()->title(), "Missing Error!");
    Automation::background();
    EXPECT_FALSE(Automation::topPrompt());
}

} // namespace
} // namespace corvane::testing
