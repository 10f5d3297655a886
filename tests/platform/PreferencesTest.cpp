// The preferences framework stand-in: specifier lists read from a bundle's
// resources, rows that reach their page by selector, editing, links that push
// or present their detail page, and the Settings app's root.

#include "platform/automation/Automation.h"
#include "platform/foundation/AppContext.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PropertyList.h"
#include "platform/preferences/ControllerRegistry.h"
#include "platform/preferences/ListController.h"
#include "platform/preferences/RootController.h"
#include "platform/preferences/SetupController.h"
#include "platform/uikit/Application.h"
#include "support/TestDevice.h"

namespace corvane::testing {
namespace {

using namespace platform;

// Lists of this bundle are files named <list>.plist inside this folder, as writeList creates them.
constexpr const char* kTestBundle = "/System/Library/PreferenceBundles/Sample.bundle";

// A page of the sample bundle that records what its rows ask of it.
class SamplePage : public ListController {
public:
    // Defines a runtime class once, named SamplePage, with ListController's registered class as
    // its superclass. Kind-of checks by class name then see the page as a list controller.
    const runtime::Class& objectClass() const override {
        static runtime::Class& cls = runtime::Class::define("SamplePage", ListController::registerClass().name());
        return cls;
    }
    // Calls the base first, then records the size. It also registers the selectors that the Sample
    // list names in its get, set and action fields; rows reach them by these strings.
    void initForContentSize(Size size) override {
        ListController::initForContentSize(size);
        initialisedWith = size;
        registerGetter("isOn:", [this](Specifier&) { return stored; });
        // Records the row's identifier on each call, so the tests can count setter calls.
        registerSetter("setOn:specifier:", [this](const Value& value, Specifier& spec) {
            stored = value;
            setterCalls.push_back(spec.identifier());
        });
        registerAction("doIt", [this](Specifier&) { ++actions; });
    }
    Size initialisedWith;
    // Starts as the string '1', which a switch row shows as on.
    Value stored = Value("1");
    std::vector<std::string> setterCalls;
    int actions = 0;
};

class SampleHost : public SetupController {
public:
    const runtime::Class& objectClass() const override {
        static runtime::Class& cls = runtime::Class::define("SampleHost", SetupController::registerClass().name());
        return cls;
    }
    // Records the button index before the base handles the press. The tests expect 1 for the right
    // bar button and 0 for the left.
    void navigationBar(NavigationBar& bar, int index) override {
        pressed.push_back(index);
        SetupController::navigationBar(bar, index);
    }
    std::vector<int> pressed;
};

Dictionary item(std::initializer_list<std::pair<const std::string, Value>> fields) { return Dictionary(fields); }

class PreferencesTest : public DeviceTest {
protected:
    // app is declared before scope, so it already exists when the scope makes it current. The two
    // classes are registered for the bundle, the root becomes the application's root, and the
    // Sample list gets nine items, one of which is no dictionary.
    PreferencesTest() : scope(app) {
        ControllerRegistry::registerClass<SamplePage>("SamplePage", kTestBundle);
        ControllerRegistry::registerClass<SampleHost>("SampleHost", kTestBundle);
        root = std::make_shared<RootController>();
        Application::shared().setRootViewController(root);
        writeList("Sample", Array{
            item({{"cell", "group"}, {"label", "First"}}),
            item({{"cell", "switch"}, {"label", "Power"}, {"id", "PowerID"}, {"get", "isOn:"}, {"set", "setOn:specifier:"}}),
            item({{"cell", "text"}, {"label", "Name"}, {"id", "NameID"}, {"keyboard", "numbers"}, {"secure", true},
                  {"autocapitalization", "none"}, {"placeholder", "Your name"}}),
            Value("not a row"),
            item({{"cell", "button"}, {"label", "Go"}, {"action", "doIt"}}),
            item({{"cell", "link"}, {"label", "More"}, {"detail", "SamplePage"}}),
            item({{"cell", "link"}, {"label", "Nowhere"}, {"detail", "NoSuchPage"}}),
            item({{"cell", "link"}, {"label", "Modal"}, {"detail", "SampleHost"}, {"pane", "SamplePage"}}),
            item({{"cell", "text"}, {"label", "Note"}, {"default", "hello"}}),
        });
    }
    // createDirectory makes the bundle folder with its parents. A failed ASSERT here ends only
    // this helper, not the test.
    void writeList(const std::string& name, Array items) {
        FileManager::createDirectory(kTestBundle);
        ASSERT_TRUE(writePropertyListFile(std::string(kTestBundle) + "/" + name + ".plist", Value(Dictionary{{"items", items}})));
    }
    // Follows a page's order of steps: created by its registered name, initialised with the root's
    // content size (which registers its selectors), given the rows of the list, then pushed
    // without animation.
    std::shared_ptr<SamplePage> pushSample(const std::string& list = "Sample") {
        auto page = std::dynamic_pointer_cast<SamplePage>(ControllerRegistry::create("SamplePage"));
        page->initForContentSize(RootController::contentSize());
        page->setSpecifiers(page->loadSpecifiersFromPlistName(list));
        root->pushViewController(page, false);
        return page;
    }

    AppContext app{"Settings"};
    AppContext::Scope scope;
    std::shared_ptr<RootController> root;
};

TEST_F(PreferencesTest, ListFileBecomesRowsWithTheirSelectorsAndOptions) {
    auto page = pushSample();
    ASSERT_EQ(page->specifiers().size(), 8u) << "the item that is no dictionary is skipped";
    auto power = page->specifierForID("PowerID");
    ASSERT_TRUE(power);
    EXPECT_EQ(power->cellType(), CellType::Switch);
    EXPECT_EQ(power->getter(), "isOn:");
    EXPECT_EQ(power->setter(), "setOn:specifier:");
    // The row's target is the very page that loaded the list, compared as a SpecifierTarget
    // pointer.
    EXPECT_EQ(power->target().get(), static_cast<SpecifierTarget*>(page.get()));
    auto name = page->specifierForID("NameID");
    EXPECT_EQ(name->keyboardType(), KeyboardType::NumberPad);
    EXPECT_EQ(name->autocapitalizationType(), AutocapitalizationType::None);
    EXPECT_TRUE(name->isSecure());
    EXPECT_EQ(page->specifierForLabelOrID("Go")->action(), "doIt");
    EXPECT_EQ(page->specifierForLabelOrID("PowerID"), power) << "a row is found by label, else by identifier";
    // Note has no stored value, so reading it gives its 'default' field.
    EXPECT_EQ(page->readPreferenceValue(*page->specifierForLabelOrID("Note")), Value("hello"));
    // Name and Note are the two text rows.
    EXPECT_EQ(page->editableTextSpecifiers().size(), 2u);
}

TEST_F(PreferencesTest, UnreadableOrForeignListsGiveNoRows) {
    device.writeHostFile(std::string(kTestBundle) + "/Broken.plist", "<plist><dict><key>items</key><array><dict>");
    // Here cell is a number, label an array and get a number, none of which are the types these
    // fields take.
    writeList("Odd", Array{item({{"cell", 5}, {"label", Array{}}, {"get", 3}})});
    auto page = pushSample();
    EXPECT_TRUE(page->loadSpecifiersFromPlistName("Broken").empty());
    EXPECT_TRUE(page->loadSpecifiersFromPlistName("Missing").empty());
    EXPECT_TRUE(page->loadSpecifiersFromPlistName("../Sample.bundle/Sample").empty()) << "a list name is no path";
    auto odd = page->loadSpecifiersFromPlistName("Odd");
    ASSERT_EQ(odd.size(), 1u) << "fields of the wrong type read as absent";
    EXPECT_EQ(odd[0]->cellType(), CellType::StaticText);
    EXPECT_EQ(odd[0]->name(), "");
    EXPECT_EQ(odd[0]->getter(), "");
    // A page whose class no bundle registered has no list to read.
    auto stranger = std::make_shared<ListController>();
    EXPECT_TRUE(stranger->loadSpecifiersFromPlistName("Sample").empty());
}

TEST_F(PreferencesTest, SwitchRowsReadTheGetterAndHandTheSetterABoolean) {
    auto page = pushSample();
    auto power = page->specifierForID("PowerID");
    EXPECT_TRUE(page->cellForSpecifier(*power)->isOn()) << "the getter's \"1\" shows as on";
    ASSERT_TRUE(Automation::setSwitch("Power", false));
    EXPECT_EQ(page->stored, Value(false));
    EXPECT_EQ(page->setterCalls, std::vector<std::string>{"PowerID"});
    // Asking for the position already held succeeds without calling the setter again.
    EXPECT_TRUE(Automation::setSwitch("Power", false)) << "already off";
    EXPECT_EQ(page->setterCalls.size(), 1u);
    // The shown position can differ from the stored one until the row is reloaded.
    page->stored = Value(true);
    // The cell still shows the last position set, not the new stored true.
    EXPECT_FALSE(page->cellForSpecifier(*power)->isOn());
    page->reloadSpecifierID("PowerID");
    EXPECT_TRUE(page->cellForSpecifier(*power)->isOn());
    EXPECT_FALSE(Automation::setSwitch("Go", true)) << "a button row is no switch";
}

TEST_F(PreferencesTest, ButtonRowsRunTheirActionUnlessTheTableIsDisabled) {
    auto page = pushSample();
    EXPECT_TRUE(Automation::tapRow("Go"));
    EXPECT_EQ(page->actions, 1);
    page->table()->setUserInteractionEnabled(false);
    // With interaction off, neither the row tap nor a plain tap by label runs the action.
    EXPECT_FALSE(Automation::tapRow("Go"));
    EXPECT_FALSE(Automation::tap("Go"));
    EXPECT_EQ(page->actions, 1);
    page->table()->setUserInteractionEnabled(true);
    EXPECT_FALSE(Automation::tapRow("Missing"));
    // A failed tap leaves a message readable through lastError.
    EXPECT_EQ(Automation::lastError(), "no row \"Missing\"");
}

TEST_F(PreferencesTest, EditingRowsTypeIntoAFirstResponderAndKeepTheTextOnReturn) {
    auto page = pushSample();
    auto name = page->specifierForID("NameID");
    ASSERT_TRUE(Automation::tapRow("Name"));
    auto field = Automation::focusedField();
    ASSERT_TRUE(field);
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_EQ(field->keyboardType(), KeyboardType::NumberPad);
    EXPECT_TRUE(field->isSecureTextEntry());
    EXPECT_EQ(field->placeholder(), "Your name");
    // '\b' acts as a backspace and removes the 2, so the field holds '13'.
    EXPECT_TRUE(Automation::typeText("12\b3"));
    EXPECT_EQ(page->readPreferenceValue(*name), Value("13")) << "the live text is the row's value";
    EXPECT_TRUE(Automation::pressReturn());
    EXPECT_FALSE(page->editingSpecifier());
    EXPECT_FALSE(Automation::focusedField());
    // Return ends editing, stores the text under kValue on the row and shows it in the cell.
    EXPECT_EQ(name->propertyForKey(Specifier::kValue), Value("13"));
    EXPECT_EQ(page->cellForSpecifier(*name)->text(), "13");

    // Cleared while edited, then left: the row holds nothing.
    Automation::tapRow("Name");
    // Setting an absent value while editing empties the live field. The first endEditing ends the
    // edit and reports true; a second call finds nothing being edited.
    page->setPreferenceValue(Value(), *name);
    EXPECT_EQ(Automation::focusedField()->text(), "");
    EXPECT_TRUE(page->endEditing(*name));
    EXPECT_TRUE(page->readPreferenceValue(*name).isAbsent());
    EXPECT_FALSE(page->endEditing(*name));

    // Text rows count from 1 here: 2 is Note, the second of the two, and 3 is past the end.
    EXPECT_TRUE(Automation::fillTextRow(2, "abc"));
    EXPECT_EQ(page->readPreferenceValue(*page->specifierForLabelOrID("Note")), Value("abc"));
    EXPECT_FALSE(Automation::fillTextRow(3, "x"));
}

TEST_F(PreferencesTest, RemovingAndReloadingRowsKeepsTheTableInStep) {
    auto page = pushSample();
    Automation::tapRow("Name");
    // Removing the row being edited also ends its editing and drops the focused field.
    page->removeSpecifierID("NameID");
    EXPECT_FALSE(page->specifierForID("NameID"));
    EXPECT_FALSE(page->editingSpecifier()) << "a removed row is no longer edited";
    EXPECT_FALSE(Automation::focusedField());
    page->removeAllSpecifiers();
    EXPECT_TRUE(page->specifiers().empty());
    std::size_t cells = 0;
    // Counts the table's direct subviews that are row cells; none may survive removeAllSpecifiers.
    for (const auto& child : page->table()->subviews()) cells += dynamic_cast<SpecifierCell*>(child.get()) != nullptr;
    EXPECT_EQ(cells, 0u);
}

TEST_F(PreferencesTest, LinksPushTheirDetailPageOrPresentItInsideItsHost) {
    auto page = pushSample();
    // The tap itself succeeds, but a detail class that no bundle registered pushes nothing. The
    // stack stays at the root and the sample page.
    EXPECT_TRUE(Automation::tap("Nowhere"));
    EXPECT_EQ(root->viewControllers().size(), 2u) << "an unregistered class opens nothing";

    EXPECT_TRUE(Automation::tap("More"));
    ASSERT_EQ(root->viewControllers().size(), 3u);
    auto detail = std::dynamic_pointer_cast<SamplePage>(root->topViewController());
    ASSERT_TRUE(detail);
    // The pushed detail is initialised with its parent's content size, and it knows its parent
    // page and the row that opened it.
    EXPECT_EQ(detail->initialisedWith, page->contentSize());
    EXPECT_EQ(detail->parentController(), page);
    EXPECT_EQ(detail->specifier(), page->specifierForLabelOrID("More"));
    EXPECT_TRUE(Automation::back());
    EXPECT_EQ(root->topViewController(), page);

    // A link with a pane field presents its detail class as a host and places the pane's class
    // inside it, rather than pushing.
    EXPECT_TRUE(Automation::tap("Modal"));
    auto host = std::dynamic_pointer_cast<SampleHost>(root->presentedViewController());
    ASSERT_TRUE(host);
    auto hosted = std::dynamic_pointer_cast<SamplePage>(host->hostedController());
    ASSERT_TRUE(hosted);
    EXPECT_EQ(Automation::visiblePage(), hosted.get());
    EXPECT_EQ(root->viewControllers().size(), 2u) << "presented, not pushed";

    // Bar buttons of the hosted page: the host hears the press, the item acts.
    int saved = 0;
    auto save = std::make_shared<BarButtonItem>();
    save->title = "Save";
    save->action = [&] { ++saved; };
    hosted->navigationItem().rightBarButtonItem = save;
    auto cancel = std::make_shared<BarButtonItem>();
    cancel->title = "Close";
    hosted->navigationItem().leftBarButtonItem = cancel;
    // Save runs its own action and the host hears index 1, but the host stays presented.
    EXPECT_TRUE(Automation::tap("Save"));
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(host->pressed, std::vector<int>{1});
    EXPECT_EQ(root->presentedViewController(), host);
    // Close has no action of its own; the host hears index 0 and the base closes it.
    EXPECT_TRUE(Automation::tapBarButton("Close"));
    EXPECT_EQ(host->pressed, (std::vector<int>{1, 0}));
    EXPECT_FALSE(root->presentedViewController()) << "the base closes the host for the left button";
}

TEST_F(PreferencesTest, RootControllerIsTheAppsRootWithTheSettingsList) {
    // The shared root is the one set on the Application by the fixture. Under another current
    // AppContext there is none.
    EXPECT_EQ(RootController::shared(), root.get());
    EXPECT_EQ(ListController::rootController(), root.get());
    ASSERT_EQ(root->viewControllers().size(), 1u);
    EXPECT_EQ(root->topViewController()->navigationItem().title, "Settings");
    EXPECT_TRUE(root->isKindOfClass("UINavigationController"));
    auto page = pushSample();
    EXPECT_TRUE(page->isKindOfClass("PSListController"));
    EXPECT_TRUE(page->isKindOfClass("UIViewController"));
    AppContext other("Notes");
    AppContext::Scope otherScope(other);
    EXPECT_EQ(RootController::shared(), nullptr);
}

} // namespace
} // namespace corvane::testing

namespace corvane::testing {
namespace {

// The row of a list page with that label, as the table lays it out.
std::shared_ptr<SpecifierCell> rowCell(ListController& page, const std::string& label) {
    // Gives nullptr when no row carries that label or identifier.
    auto spec = page.specifierForLabelOrID(label);
    return spec ? page.cellForSpecifier(*spec) : nullptr;
}

TEST_F(PreferencesTest, PagesTakeThePlaceTheyAreShownInAndLayTheirRowsOutFromItsWidth) {
    // Pushed: the detail pane, 448 x 960 upright; groups inset 30 points.
    auto page = pushSample();
    // Rows are inset 30 points on each side: 448 - 60 = 388 wide, starting at x 30.
    EXPECT_EQ(page->view()->frame(), (Rect{0, 0, 448, 960}));
    auto power = rowCell(*page, "Power");
    ASSERT_TRUE(power);
    EXPECT_EQ(power->frame().x, 30);
    EXPECT_EQ(power->frame().width, 388);
    ASSERT_TRUE(power->switchView());
    // The switch sits 12 points from the row's right edge and is centred vertically in a row 44
    // high: x = 388 - 12 - 79 = 297, y = (44 - 27) / 2 = 8.5.
    EXPECT_EQ(power->switchView()->frame(), (Rect{388 - 12 - 79, (44 - 27) / 2.0, 79, 27})) << "the switch inside its row";
    auto name = rowCell(*page, "Name");
    ASSERT_TRUE(name && name->valueField());
    const Rect field = name->valueField()->frame();
    // The value field starts to the right of the title label and ends within the row's 388-point
    // width.
    EXPECT_GT(field.x, name->titleLabel().frame().x + name->titleLabel().frame().width);
    EXPECT_LE(field.x + field.width, 388);
    EXPECT_EQ(name->valueField()->placeholder(), "Your name");

    // Turned: the same page takes the pane's new size, and its rows follow.
    Application::shared().rotateTo(InterfaceOrientation::LandscapeLeft);
    // Turned, the pane is 704 square, so rows become 704 - 60 = 644 wide.
    EXPECT_EQ(page->view()->frame(), (Rect{0, 0, 704, 704}));
    power = rowCell(*page, "Power");
    ASSERT_TRUE(power);
    EXPECT_EQ(power->frame().width, 704 - 60);
    EXPECT_EQ(page->table()->frame(), (Rect{0, 0, 704, 704}));
    Application::shared().rotateTo(InterfaceOrientation::Portrait);
    EXPECT_EQ(rowCell(*page, "Power")->frame().width, 388);

    // Presented in its host: the form sheet under its bar, 540 x 576, in either orientation.
    EXPECT_TRUE(Automation::tap("Modal"));
    auto host = std::dynamic_pointer_cast<SampleHost>(root->presentedViewController());
    ASSERT_TRUE(host);
    auto hosted = std::dynamic_pointer_cast<SamplePage>(host->hostedController());
    ASSERT_TRUE(hosted);
    // The hosted page is 540 x 576 inside a sheet of 540 x 620, leaving 44 points for the bar.
    EXPECT_EQ(hosted->initialisedWith, (Size{540, 576}));
    EXPECT_EQ(hosted->view()->frame(), (Rect{0, 0, 540, 576}));
    // The sheet keeps its size and only moves, with equal margins on each side: 114 + 540 + 114
    // and 202 + 620 + 202 upright, 242 + 540 + 242 and 74 + 620 + 74 turned.
    EXPECT_EQ(SetupController::formSheetFrame(), (Rect{114, 202, 540, 620}));
    Application::shared().rotateTo(InterfaceOrientation::LandscapeRight);
    EXPECT_EQ(hosted->view()->frame(), (Rect{0, 0, 540, 576}));
    EXPECT_EQ(SetupController::formSheetFrame(), (Rect{242, 74, 540, 620}));
}

TEST_F(PreferencesTest, ALongGroupHeaderWrapsAndTheTallPageScrolls) {
    Array items{item({{"cell", "group"}, {"label", "A header long enough that it cannot stand on one line of the pane's width"}})};
    for (int i = 0; i < 30; ++i) items.push_back(item({{"cell", "button"}, {"label", "Row " + std::to_string(i)}}));
    writeList("Long", items);
    auto page = pushSample("Long");
    Label* header = nullptr;
    // The header is the Label among the table's direct subviews; this list has only the one group.
    for (const auto& child : page->table()->subviews())
        if (auto* label = dynamic_cast<Label*>(child.get())) header = label;
    ASSERT_TRUE(header);
    EXPECT_EQ(header->numberOfLines(), 0);
    EXPECT_GT(header->frame().height, 24);
    // The first row starts no higher than the header's bottom edge, so a wrapped header pushes the
    // rows down.
    EXPECT_GE(rowCell(*page, "Row 0")->frame().y, header->frame().y + header->frame().height);
    EXPECT_TRUE(page->table()->canScroll()) << "30 rows are taller than the 960-point pane";
    // Asks to scroll far beyond the content height. The check that follows requires the last row's
    // bottom edge to fall within 960 points of the offset.
    EXPECT_TRUE(Automation::scroll(100000));
    const auto last = rowCell(*page, "Row 29")->frame();
    EXPECT_LE(last.y + last.height, page->table()->contentOffset().y + 960) << "the last row comes into sight";
}

} // namespace
} // namespace corvane::testing
