// A person's actions: keys through the field delegate one by one, presses on
// the top prompt, taps through hit testing, and nothing reached behind a prompt.

#include "platform/automation/Automation.h"
#include "platform/foundation/AppContext.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/preferences/ListController.h"
#include "platform/preferences/RootController.h"
#include "platform/uikit/ActionSheet.h"
#include "platform/uikit/AlertView.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/Label.h"
#include "support/TestDevice.h"

namespace corvane::testing {
namespace {

using namespace platform;

// Records each delegate call as "current text|location,length|replacement" and refuses any
// replacement that is exactly "x". It also records which alert button indexes were clicked.
class KeyLog : public TextFieldDelegate, public AlertViewDelegate {
public:
    bool textField(TextField& field, Range range, const std::string& replacement) override {
        seen.push_back(field.text() + "|" + std::to_string(range.location) + "," + std::to_string(range.length) + "|" + replacement);
        return replacement != "x";
    }
    void alertView(AlertView&, int index) override { clicked.push_back(index); }
    std::vector<std::string> seen;
    std::vector<int> clicked;
};

// Counts touchUpInside calls, which shows which view a tap actually reached.
class Tappable : public View {
public:
    using View::View;
    void touchUpInside() override { ++taps; }
    int taps = 0;
};

class AutomationTest : public DeviceTest {
protected:
    // app is declared before scope, so it exists before scope makes it current for the whole test.
    // The root controller becomes the application's root, and its top page is taken as a
    // ListController.
    AutomationTest() : scope(app) {
        root = std::make_shared<RootController>();
        Application::shared().setRootViewController(root);
        page = std::dynamic_pointer_cast<ListController>(root->topViewController());
    }
    // With a secure-input style the alert has a text field at index 0, and log is its delegate for
    // button clicks.
    std::shared_ptr<AlertView> showAlert(std::vector<std::string> buttons, bool withField) {
        auto alert = std::make_shared<AlertView>("Question", "", log, "", buttons);
        if (withField) alert->setAlertViewStyle(AlertViewStyle::SecureTextInput);
        alert->show();
        return alert;
    }

    AppContext app{"Settings"};
    AppContext::Scope scope;
    std::shared_ptr<RootController> root;
    std::shared_ptr<ListController> page;
    std::shared_ptr<KeyLog> log = std::make_shared<KeyLog>();
};

TEST_F(AutomationTest, TypingGoesKeyByKeyThroughTheDelegate) {
    auto alert = showAlert({"OK"}, true);
    auto field = alert->textFieldAtIndex(0);
    field->setDelegate(log);
    ASSERT_EQ(Automation::focusedField(), field);
    // Trace: "a" goes into empty text as "|0,0|a". "x" is offered at 1 and refused. The two-byte é
    // is inserted at 1. The backspace arrives as range 1,1 with an empty replacement, removing é
    // as one character. Finally "1" goes in at 1, leaving "a1".
    EXPECT_TRUE(Automation::typeText("ax\xC3\xA9\b1"));
    EXPECT_EQ(log->seen, (std::vector<std::string>{"|0,0|a", "a|1,0|x", "a|1,0|\xC3\xA9", "a\xC3\xA9|1,1|", "a|1,0|1"}));
    EXPECT_EQ(field->text(), "a1") << "a key the delegate refuses is not typed";
}

// Tapping the row starts editing it. Once the alert appears, its field takes "42" and the row's
// preference stays absent. After OK nothing holds the keyboard until the row is tapped again,
// which stores "7".
TEST_F(AutomationTest, TheTopAlertsFieldTakesTheKeysBeforeAnEditedRow) {
    auto row = Specifier::make("Name", CellType::EditText);
    page->setSpecifiers({row});
    ASSERT_TRUE(Automation::tapRow("Name"));
    auto alert = showAlert({"OK"}, true);
    EXPECT_TRUE(Automation::typeText("42"));
    EXPECT_EQ(alert->textFieldAtIndex(0)->text(), "42");
    EXPECT_TRUE(page->readPreferenceValue(*row).isAbsent());
    Automation::pressButton("OK");
    EXPECT_FALSE(Automation::typeText("7")) << "the alert took the keyboard away";
    ASSERT_TRUE(Automation::tapRow("Name"));
    EXPECT_TRUE(Automation::typeText("7"));
    EXPECT_EQ(page->readPreferenceValue(*row), Value("7"));

    showAlert({"OK"}, false);
    EXPECT_FALSE(Automation::typeText("1")) << "an alert without a field takes no keys";
}

// The sheet has buttons 0 and 1, so index 2 fails. "A" belongs to the alert underneath. Cancel
// uncovers that alert, whose button 0 reaches log. After that no prompt is left, and the press
// fails with that error text.
TEST_F(AutomationTest, PressesReachTheTopPromptByIndexOrTitle) {
    auto below = showAlert({"A"}, false);
    auto sheet = std::make_shared<ActionSheet>("Sheet", std::weak_ptr<ActionSheetDelegate>());
    sheet->addButtonWithTitle("Do");
    sheet->addButtonWithTitle("Cancel");
    sheet->showInView(*page->view());
    EXPECT_EQ(Automation::topPrompt(), sheet);
    EXPECT_FALSE(Automation::pressButton(2));
    EXPECT_FALSE(Automation::pressButton("A")) << "only the top prompt can be pressed";
    EXPECT_TRUE(Automation::pressButton("Cancel"));
    EXPECT_EQ(Automation::topPrompt(), below);
    EXPECT_TRUE(Automation::pressButton(0));
    EXPECT_EQ(log->clicked, std::vector<int>{0});
    EXPECT_FALSE(Automation::pressButton(0));
    EXPECT_EQ(Automation::lastError(), "no alert or sheet is shown");
}

// The row's action and the bar button both bump acted. While the alert is up, neither can be
// tapped by title. A point tap at the screen centre succeeds but lands on the alert, so acted
// stays 0 until OK dismisses it.
TEST_F(AutomationTest, NothingBehindAPromptCanBeTouched) {
    int acted = 0;
    page->registerAction("act", [&](Specifier&) { ++acted; });
    auto button = Specifier::make("Act", CellType::Button);
    button->setAction("act");
    button->setTarget(page);
    page->setSpecifiers({button});
    auto bar = std::make_shared<BarButtonItem>();
    bar->title = "Edit";
    bar->action = [&] { ++acted; };
    page->navigationItem().rightBarButtonItem = bar;
    showAlert({"OK"}, false);
    EXPECT_FALSE(Automation::tap("Act"));
    EXPECT_FALSE(Automation::tap("Edit"));
    EXPECT_TRUE(Automation::tapPoint({384, 512})) << "the touch lands on the alert";
    EXPECT_EQ(acted, 0);
    Automation::pressButton("OK");
    EXPECT_TRUE(Automation::tap("Act"));
    EXPECT_TRUE(Automation::tap("Edit"));
    EXPECT_EQ(acted, 2);
}

// The label's frame is relative to the tile, so tapping the text "Photos" has to go through hit
// testing to reach the tile.
TEST_F(AutomationTest, LabelContainersAreTappedThroughHitTesting) {
    auto tile = std::make_shared<Tappable>(Rect{100, 300, 80, 100});
    auto name = std::make_shared<Label>(Rect{0, 80, 80, 20});
    name->setText("Photos");
    tile->addSubview(name);
    page->view()->addSubview(tile);
    EXPECT_TRUE(Automation::tap("Photos"));
    EXPECT_EQ(tile->taps, 1);

    // Whatever lies on top at the container's centre gets the touch.
    auto cover = std::make_shared<Tappable>(Rect{0, 0, 768, 1024});
    // A full-screen cover takes the touch at the tile's centre. Once its user interaction is off,
    // hit testing passes through to the tile.
    page->view()->addSubview(cover);
    EXPECT_TRUE(Automation::tapLabelContainer("Photos"));
    EXPECT_EQ(tile->taps, 1);
    EXPECT_EQ(cover->taps, 1);
    cover->setUserInteractionEnabled(false);
    EXPECT_TRUE(Automation::tapLabelContainer("Photos"));
    EXPECT_EQ(tile->taps, 2);
    name->setHidden(true);
    EXPECT_FALSE(Automation::tapLabelContainer("Photos")) << "a hidden label is not seen";
}

// Going back fails on the root page but works after a push. Backgrounding posts resign-active
// before did-enter-background. The run loop's clock advances only by wait: 0.4 falls short of the
// 0.5 timer, and a further 0.1 reaches it.
TEST_F(AutomationTest, BackBackgroundRotationAndTime) {
    EXPECT_FALSE(Automation::back()) << "the first page has nothing to go back to";
    auto second = std::make_shared<ListController>();
    root->pushViewController(second, false);
    EXPECT_EQ(Automation::visiblePage(), second.get());
    EXPECT_TRUE(Automation::back());
    EXPECT_EQ(Automation::visiblePage(), page.get());

    std::vector<std::string> names;
    auto& center = NotificationCenter::defaultCenter();
    for (const char* n : {UIApplicationWillResignActiveNotification, UIApplicationDidEnterBackgroundNotification})
        center.addObserver(this, n, [&](const Notification& note) { names.push_back(note.name); });
    Automation::background();
    EXPECT_EQ(names, (std::vector<std::string>{UIApplicationWillResignActiveNotification,
                                               UIApplicationDidEnterBackgroundNotification}));

    Automation::rotate(InterfaceOrientation::LandscapeLeft);
    EXPECT_TRUE(isLandscape(page->interfaceOrientation()));

    bool fired = false;
    RunLoop::main().schedule(0.5, [&] { fired = true; });
    Automation::wait(0.4);
    EXPECT_FALSE(fired);
    Automation::wait(0.1);
    EXPECT_TRUE(fired);
}

} // namespace
} // namespace corvane::testing
