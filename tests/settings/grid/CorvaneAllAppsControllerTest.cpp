// The all-applications page: loading behind the overlay, the grid's layout in
// both orientations, the sheets and the warning, locking and unlocking of
// applications and folders, the one-time hint, and how the page closes.

#include "settings/root/SettingsFixture.h"

#include "platform/automation/Automation.h"
#include "platform/foundation/DarwinNotifyCenter.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/preferences/ControllerRegistry.h"
#include "platform/preferences/RootController.h"
#include "platform/uikit/ActionSheet.h"
#include "platform/uikit/AlertView.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/ImageView.h"
#include "settings/grid/CorvaneAllAppsController.h"
#include "settings/root/AdBannerView.h"
#include "settings/root/CorvaneProSettingsAppDelegate.h"
#include "settings/store/Catalogue.h"
#include "settings/store/PreferenceStore.h"
#include "settings/store/Records.h"
#include "sim/Provider.h"

#include <filesystem>

namespace {

using corvane::AppsCustomView;
using corvane::CorvaneAllAppsController;
using corvane::PreferenceStore;
using namespace platform;

// Builds a catalogue record for a plain application in the shape the page reads: AppName, BundleID
// and IsFolder set to false.
Value app(const std::string& name, const std::string& id) {
    return Value(Dictionary{{"AppName", name}, {"BundleID", id}, {"IsFolder", false}});
}
// Builds a folder record with IsFolder true and its members' identifiers under BundleIDs, kept in
// the given order; the folder-locking test relies on that order when it checks TempAppCheck.
Value folder(const std::string& name, const std::string& id, const std::vector<std::string>& members) {
    Array ids;
    for (const auto& m : members) ids.push_back(Value(m));
    return Value(Dictionary{{"AppName", name}, {"BundleID", id}, {"IsFolder", true}, {"BundleIDs", ids}});
}
// Builds one lock entry through the same helper the store uses, so expected Identifiers arrays
// compare equal to what the page writes; isFolder is false unless a folder entry is wanted.
Value entry(const std::string& id, const std::string& password, bool isFolder = false) {
    return corvane::makeLockEntry(id, password, isFolder);
}

// Each test starts in portrait with a universal password of "1234" in the preference file. The
// fixture records every in-process ReloadAppLockedOrNot with the Darwin history length at the
// moment it arrived, so tests can check that the reload came after the Darwin posts.
class GridPageTest : public corvane::testing::SettingsTest {
protected:
    void SetUp() override {
        // Orientation is shared application state that an earlier test may have left rotated, and
        // the layout and banner expectations assume portrait unless a test rotates.
        Application::shared().rotateTo(InterfaceOrientation::Portrait);
        PreferenceStore::writeDictToSave(Dictionary{{"UniversalPassword", "1234"}});
        // LockingAndUnlockingPhotosWithTheProvider compares the recorded count with mark + 2,
        // which shows that both Darwin posts came before the in-process reload.
        NotificationCenter::defaultCenter().addObserver(this, "ReloadAppLockedOrNot", [this](const Notification& n) {
            inProcess.push_back("ReloadAppLockedOrNot " + n.object.description() + " after " +
                                std::to_string(DarwinNotifyCenter::shared().history().size()));
        });
    }
    void TearDown() override {
        // The observer's block captures this, so it is removed before the fixture goes away.
        NotificationCenter::defaultCenter().removeObserver(this);
        // Closing the page detaches its tiles, which hold it.
        root->popToRootViewControllerAnimated(false);
    }

    // ASSERT_TRUE inside a void helper returns only from the helper, so after a failed write the
    // caller goes on and later expectations fail as well.
    void writeCatalogue(const Array& records) {
        ASSERT_TRUE(writePropertyListFile(corvane::kCataloguePath, Value(Dictionary{{"ApplicationData", records}})));
    }
    // Creates the page by class name through the registry, sizes it to the root's content area and
    // pushes it. Pushing alone starts loading, which the overlay test sees as one Darwin post. The
    // page is also kept in the fixture, where tile() and the tests read it.
    std::shared_ptr<CorvaneAllAppsController> open() {
        auto made = ControllerRegistry::create("CorvaneAllAppsController");
        page = std::dynamic_pointer_cast<CorvaneAllAppsController>(made);
        EXPECT_TRUE(page) << "the link row's class name makes the grid page";
        page->initForContentSize(RootController::contentSize());
        root->pushViewController(page, true);
        return page;
    }
    // What the bundle relays once the provider is done.
    void providerDone() { NotificationCenter::defaultCenter().postNotification("CheckOnApplicationsCVP"); }
    // The catalogue is written before opening and completion is posted after it, because the page
    // reads the file only on completion.
    std::shared_ptr<CorvaneAllAppsController> openLoaded(const Array& records) {
        writeCatalogue(records);
        open();
        providerDone();
        return page;
    }

    // Finds a tile by the AppName in its record. With no match it records a failure and falls back
    // to the first tile so the caller's checks still run, which needs at least one tile.
    AppsCustomView& tile(const std::string& name) {
        for (const auto& t : page->appButtonsArray())
            if (const std::string* n = corvane::stringField(t->appDictionary(), "AppName"); n && *n == name) return *t;
        ADD_FAILURE() << "no tile " << name;
        return *page->appButtonsArray().front();
    }
    // A tile counts as locked when any of its subviews tagged 11332 is visible. A hidden one does
    // not count.
    static bool showsLock(AppsCustomView& t) {
        for (const auto& c : t.subviews())
            if (c->tag() == 11332 && !c->isHidden()) return true;
        return false;
    }
    // Returns the frontmost prompt (alert, sheet or warning), or null when none is shown. Tests
    // use it both to check what opened and to check that nothing stayed open.
    std::shared_ptr<PromptView> top() { return Application::shared().topPrompt(); }
    // On failure, Automation's lastError goes into the message, so a wrong tile or button name
    // shows up there.
    void tapTile(const std::string& name) { ASSERT_TRUE(Automation::tap(name)) << Automation::lastError(); }
    void press(const std::string& title) { ASSERT_TRUE(Automation::pressButton(title)) << Automation::lastError(); }

    // Reads what the preference store holds rather than the page's working copy.
    // TheWorkingCopyDecidesAndIsWrittenBackWhole depends on that difference.
    Value stored(const char* key) { return PreferenceStore::getObjectWithKey(std::string(key), false); }
    // Writes a one-key dictionary. The tests rely on the other keys surviving: after storing
    // Identifiers, a lock still uses the universal password "1234".
    void store(const char* key, const Value& value) { PreferenceStore::writeDictToSave(Dictionary{{key, value}}); }
    // Returns the Darwin names posted since a mark. The mark is clamped to the history size, so
    // one past the end gives an empty list instead of an out-of-range iterator.
    std::vector<std::string> darwinSince(std::size_t from) {
        const auto& h = DarwinNotifyCenter::shared().history();
        return {h.begin() + static_cast<long>(std::min(from, h.size())), h.end()};
    }

    // Holds the page last opened. open() replaces it, and tests reset it to check that the page is
    // freed once closed.
    std::shared_ptr<CorvaneAllAppsController> page;
    // Each entry reads "ReloadAppLockedOrNot <object> after <Darwin history size>", in order of
    // arrival.
    std::vector<std::string> inProcess;
};

TEST_F(GridPageTest, LayoutExamplesInBothOrientations) {
    struct Case {
        int records;
        InterfaceOrientation orientation;
        double contentHeight;
        Point lastTile;
    };
    // In portrait there are five tiles per row, 93 apart, with rows 100 apart. Twelve records put
    // the last one (index 11) at row 2, column 1, which is (103, 210), and ten end at column 4 of
    // row 1. In landscape there are seven per row, 105 apart: seven records end at (640, 10) and
    // the eighth wraps to (10, 110). The content heights are the values the page produces.
    const Case cases[] = {
        {12, InterfaceOrientation::Portrait, 435, {10 + 93, 210}},
        {10, InterfaceOrientation::Portrait, 350, {10 + 4 * 93, 110}},
        {5, InterfaceOrientation::PortraitUpsideDown, 250, {10 + 4 * 93, 10}},
        {7, InterfaceOrientation::LandscapeLeft, 525, {10 + 6 * 105, 10}},
        {8, InterfaceOrientation::LandscapeRight, 110 + 515, {10, 110}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.records) + " records");
        Array records;
        // Names are made in reverse: i runs from the record count down to 1 with the letter 'A' +
        // i, so twelve records arrive as App M down to App B, and "App B" must come first after
        // sorting.
        for (int i = c.records; i >= 1; --i) records.push_back(app("App " + std::string(1, char('A' + i)), "id" + std::to_string(i)));
        // Rotating before opening makes the page lay out for that orientation from the start.
        Application::shared().rotateTo(c.orientation);
        openLoaded(records);
        bool portrait = !isLandscape(c.orientation);
        EXPECT_EQ(page->IsInPortrait(), portrait);

        auto& scroll = *page->appScrollView();
        // In portrait the scroll view starts at the top and is 964 high. In landscape it starts 90
        // points down, the height of the landscape banner placed at the top in the banner test.
        EXPECT_EQ(scroll.frame(), portrait ? (Rect{0, 0, 768, 964}) : (Rect{0, 90, 768, 1024}));
        EXPECT_EQ(scroll.contentSize(), (Size{768, c.contentHeight}));
        EXPECT_FALSE(scroll.showsHorizontalScrollIndicator());
        EXPECT_FALSE(scroll.showsVerticalScrollIndicator());

        const auto& tiles = page->appButtonsArray();
        ASSERT_EQ(tiles.size(), static_cast<std::size_t>(c.records));
        EXPECT_EQ(tiles.back()->frame(), (Rect{c.lastTile.x, c.lastTile.y, 72, 92}));
        EXPECT_EQ(tiles.front()->frame(), (Rect{10, 10, 72, 92}));
        for (std::size_t i = 0; i < tiles.size(); ++i) {
            // Tags run from 1 in sorted order, and every tile ends fully opaque inside the scroll
            // view.
            EXPECT_EQ(tiles[i]->tag(), static_cast<int>(i + 1));
            EXPECT_EQ(tiles[i]->alpha(), 1.0) << "faded in";
            EXPECT_EQ(tiles[i]->superview(), &scroll);
        }
        // Sorted by name: the catalogue came in reverse.
        EXPECT_EQ(*corvane::stringField(tiles.front()->appDictionary(), "AppName"), "App B");

        // Each case closes its page and returns to portrait, so the next case opens a fresh page
        // in its own orientation.
        root->popToRootViewControllerAnimated(false);
        Application::shared().rotateTo(InterfaceOrientation::Portrait);
    }
}

TEST_F(GridPageTest, LoadingOverlayFollowsTheStagesUntilTheCatalogueIsRead) {
    std::size_t before = DarwinNotifyCenter::shared().history().size();
    open();
    // Opening posts exactly one Darwin name before any catalogue exists.
    EXPECT_EQ(darwinSince(before), std::vector<std::string>{"zelt.tesl.grabinfo"});
    auto* overlay = page->waitHud();
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->hud().frame(), (Rect{136, 275, 200, 205}));
    EXPECT_EQ(overlay->hud().text(), "Please Wait... Loading Applications");
    EXPECT_EQ(overlay->hud().superview(), page->view().get());
    EXPECT_EQ(overlay->label().text(), "Loading...");
    EXPECT_EQ(overlay->bar().progress(), 0);
    // Until completion, the page's view is its mainAppView, and the overlay sits on it with an
    // empty bar.
    EXPECT_EQ(page->view(), page->mainAppView());

    // Each CheckOnAppLoading raises the count by one and picks a stage: 1 gives 0.18
    // "Initializing...", and so on up to 6, which gives 1.0 "Finished!". A seventh post stays on
    // the last stage.
    const std::pair<double, const char*> stages[] = {{0.18, "Initializing..."},     {0.25, "Gathering Applications..."},
                                                     {0.4, "Updating Database..."}, {0.6, "Saving Icons..."},
                                                     {0.8, "Cleaning Up..."},       {1.0, "Finished!"},
                                                     {1.0, "Finished!"}};
    int count = 0;
    for (const auto& [progress, label] : stages) {
        NotificationCenter::defaultCenter().postNotification("CheckOnAppLoading");
        EXPECT_EQ(page->AppLoading(), ++count);
        EXPECT_DOUBLE_EQ(overlay->bar().progress(), progress) << "count " << count;
        EXPECT_EQ(overlay->label().text(), label) << "count " << count;
    }

    // A catalogue written during progress must not reach the grid before completion.
    writeCatalogue({app("Notes", "com.apple.mobilenotes")});
    EXPECT_TRUE(page->appButtonsArray().empty()) << "the catalogue is read only on completion";
    providerDone();
    // Completion removes the overlay from the view and clears waitHud.
    EXPECT_FALSE(page->waitHud());
    for (const auto& child : page->view()->subviews()) EXPECT_FALSE(dynamic_cast<ProgressHUD*>(child.get()));
    EXPECT_EQ(page->appButtonsArray().size(), 1u);
    // The count keeps rising after completion, to 8 here, with no overlay left to update.
    NotificationCenter::defaultCenter().postNotification("CheckOnAppLoading");
    EXPECT_EQ(page->AppLoading(), 8) << "counting goes on without an overlay, harmlessly";
}

TEST_F(GridPageTest, NoRecordsShowTheLoadingError) {
    struct Case {
        const char* what;
        std::optional<std::string> bytes;
    };
    // Three ways to have no records: no file, a truncated plist that cannot be parsed, and a valid
    // file whose ApplicationData is empty. All three must lead to the same alert.
    const Case cases[] = {
        {"no catalogue", std::nullopt},
        {"damaged catalogue", std::string("<plist><dict><key>ApplicationData")},
        {"empty ApplicationData", serializePropertyList(Value(Dictionary{{"ApplicationData", Array{}}}))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The file is removed first, so every case starts without one, and only the cases with
        // bytes write a new file.
        std::filesystem::remove(device.host(corvane::kCataloguePath));
        if (c.bytes) device.writeHostFile(corvane::kCataloguePath, *c.bytes);
        open();
        providerDone();
        auto alert = std::dynamic_pointer_cast<AlertView>(top());
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), "Loading Error");
        EXPECT_EQ(alert->message(), "Applications could not be loaded, please try again.");
        EXPECT_EQ(alert->buttonTitles(), std::vector<std::string>{"Dismiss"});
        // The alert has no delegate, so Dismiss only closes it.
        EXPECT_FALSE(alert->delegate());
        EXPECT_TRUE(page->appButtonsArray().empty());
        EXPECT_FALSE(page->waitHud());
        press("Dismiss");
        root->popToRootViewControllerAnimated(false);
    }
}

TEST_F(GridPageTest, ACompletionWithTheCatalogueGoneKeepsTheRecordsItHas) {
    openLoaded({app("Notes", "com.apple.mobilenotes"), app("Mail", "com.apple.mobilemail")});
    // A copy of the records, compared after a completion that finds no file.
    Array before = page->applicationsArray();
    std::filesystem::remove(device.host(corvane::kCataloguePath));
    providerDone();
    EXPECT_EQ(page->applicationsArray(), before) << "a missing file leaves the records as they were";
    EXPECT_FALSE(top()) << "no loading error while there are records";
    // The grid is built again from them, each record once.
    const auto& tiles = page->appButtonsArray();
    ASSERT_EQ(tiles.size(), 2u);
    // Mail sorts before Notes, so Notes is second, at column 1 of the first row (x = 10 + 93). A
    // duplicate build would give more than two tiles.
    EXPECT_EQ(tiles[1]->frame(), (Rect{10 + 93, 10, 72, 92}));
}

TEST_F(GridPageTest, ASecondCompletionBuildsTheGridAgainInPlaceOfTheFirst) {
    openLoaded({app("Notes", "com.apple.mobilenotes"), app("Mail", "com.apple.mobilemail")});
    auto first = page->appButtonsArray();
    writeCatalogue({app("Notes", "com.apple.mobilenotes"), app("Mail", "com.apple.mobilemail"),
                    app("Safari", "com.apple.mobilesafari")});
    providerDone();
    // Running the loop for 0.8 s lets the rebuild's timed work finish before the scroll view's
    // children are counted.
    RunLoop::main().runFor(0.8);
    int tiles = 0;
    for (const auto& child : page->appScrollView()->subviews())
        if (dynamic_cast<AppsCustomView*>(child.get())) ++tiles;
    EXPECT_EQ(tiles, 3) << "each tile once in the scroll view";
    ASSERT_EQ(page->appButtonsArray().size(), 3u);
    // Three records fill one portrait row, which gives a content height of 10 + 225.
    EXPECT_EQ(page->appScrollView()->contentSize(), (Size{768, 10 + 225}));
    // Tiles from the first build are detached and no longer refer to the page, so they cannot keep
    // it alive or answer lock changes.
    for (const auto& old : first) {
        EXPECT_FALSE(old->superview());
        EXPECT_FALSE(old->owner());
    }
    // One lock change redraws one tile: no stale copy answers for Mail.
    tapTile("Mail");
    press("Lock");
    EXPECT_TRUE(showsLock(tile("Mail")));
    EXPECT_EQ(corvane::dictionariesOf(stored("Identifiers")).size(), 1u);
}

TEST_F(GridPageTest, RotatingWithASheetOpenClosesTheSheetWithThePage) {
    openLoaded({app("Notes", "com.apple.mobilenotes"), app("Cydia", "com.saurik.Cydia")});
    for (const char* name : {"Notes", "Cydia"}) {
        SCOPED_TRACE(name);
        Application::shared().rotateTo(InterfaceOrientation::Portrait);
        // Rotation in the first case closed the page, leaving only the root, so the page is opened
        // again for the second case.
        if (root->viewControllers().size() == 1) openLoaded({app("Notes", "com.apple.mobilenotes"), app("Cydia", "com.saurik.Cydia")});
        std::size_t before = DarwinNotifyCenter::shared().history().size();
        tapTile(name); // a sheet, or for Cydia the warning first
        ASSERT_TRUE(top());
        Application::shared().rotateTo(InterfaceOrientation::LandscapeLeft);
        EXPECT_EQ(root->viewControllers().size(), 1u);
        EXPECT_FALSE(top()) << "nothing the page opened outlives it";
        RunLoop::main().runFor(0.2);
        EXPECT_FALSE(top()) << "nor opens after it";
        // Nothing was stored or posted: closing with the page did not count as a button press in
        // the sheet or the warning.
        EXPECT_TRUE(stored("Identifiers").isAbsent());
        EXPECT_TRUE(darwinSince(before).empty());
    }
}

TEST_F(GridPageTest, OneTimeHintOnlyOncePerFileAndOnlyWithCustomPasswords) {
    writeCatalogue({app("Notes", "com.apple.mobilenotes")});
    // Counts hint alerts by title across every shown prompt, so a second copy would be seen even
    // behind another prompt.
    auto hints = [&] {
        int n = 0;
        for (const auto& p : Application::shared().prompts()) n += p->title() == "Custom Passwords";
        return n;
    };
    open();
    providerDone();
    EXPECT_EQ(hints(), 0) << "no custom passwords yet";
    EXPECT_TRUE(stored("OpenApps").isAbsent());
    root->popToRootViewControllerAnimated(false);

    // Once a custom password is stored, opening shows the hint and marks OpenApps, and that mark
    // is what suppresses the hint on the next opening.
    store("CustomPasswords", Array{Value("1234")});
    open();
    providerDone();
    ASSERT_EQ(hints(), 1);
    auto hint = std::dynamic_pointer_cast<AlertView>(top());
    EXPECT_EQ(hint->message(),
              "If you have a custom password set for an application then an icon will appear on that application cell. If "
              "no custom password is set then that application will unlock with the default password you set when you "
              "first opened these settings.");
    EXPECT_EQ(hint->buttonTitles(), std::vector<std::string>{"Dismiss"});
    EXPECT_EQ(stored("OpenApps"), Value("FirstPen"));
    press("Dismiss");
    root->popToRootViewControllerAnimated(false);

    // The custom password is still set here, so the hint is missing only because OpenApps is
    // already marked.
    open();
    providerDone();
    EXPECT_EQ(hints(), 0) << "shown once per preference file";
}

TEST_F(GridPageTest, LockingAndUnlockingPhotosWithTheProvider) {
    // The simulated provider fills the catalogue and signals completion by itself, so no catalogue
    // is written. Two seconds of run loop let it finish.
    sim::Provider provider;
    store("Identifiers", Array{entry("com.apple.mobilenotes", "1234")});
    Value identifiersBefore = stored("Identifiers");
    open();
    RunLoop::main().runFor(2);
    ASSERT_FALSE(page->waitHud()) << "the provider finished";
    ASSERT_GT(page->appButtonsArray().size(), 10u);
    EXPECT_FALSE(showsLock(tile("Photos")));

    tapTile("Photos");
    auto sheet = std::dynamic_pointer_cast<ActionSheet>(top());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->title(), "Would you like to lock Photos?");
    EXPECT_EQ(sheet->buttonTitles(), (std::vector<std::string>{"Lock", "Cancel"}));
    EXPECT_EQ(sheet->destructiveButtonIndex(), 1);
    EXPECT_EQ(sheet->actionSheetStyle(), ActionSheetStyle::BlackTranslucent);
    EXPECT_EQ(sheet->tag(), 69691);
    EXPECT_EQ(sheet, page->lockSheet());

    std::size_t mark = DarwinNotifyCenter::shared().history().size();
    press("Lock");
    // The new entry is appended after the existing one and uses the universal password "1234".
    EXPECT_EQ(stored("Identifiers"),
              Value(Array{entry("com.apple.mobilenotes", "1234"), entry("com.apple.mobileslideshow", "1234")}));
    // A lock stores TempUnlock false; an unlock stores true. Both store the changed identifier in
    // TempAppCheck.
    EXPECT_EQ(stored("TempUnlock"), Value(false));
    EXPECT_EQ(stored("TempAppCheck"), Value(Array{Value("com.apple.mobileslideshow")}));
    // Locking this tile posts two Darwin names in this order. The in-process reload then arrives
    // with the history at mark + 2, and its object describes as the tile's name.
    EXPECT_EQ(darwinSince(mark), (std::vector<std::string>{"zelt.corvanepro.reload.locked.icons", "zelt.cvp.reload.photo.camera"}));
    EXPECT_EQ(inProcess, std::vector<std::string>{"ReloadAppLockedOrNot Photos after " + std::to_string(mark + 2)});
    EXPECT_TRUE(showsLock(tile("Photos")));
    // Only the changed tile redraws; its neighbour keeps no badge.
    EXPECT_FALSE(showsLock(tile("Camera")));

    tapTile("Photos");
    sheet = std::dynamic_pointer_cast<ActionSheet>(top());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->title(), "Would you like to unlock Photos?");
    EXPECT_EQ(sheet->buttonTitles(), (std::vector<std::string>{"Unlock", "Cancel"}));
    EXPECT_EQ(sheet->destructiveButtonIndex(), 1);
    // The unlock sheet is told apart from the lock sheet by its tag, 42042 against 69691, and is
    // held as unlockSheet.
    EXPECT_EQ(sheet->tag(), 42042);
    EXPECT_EQ(sheet, page->unlockSheet());
    mark = DarwinNotifyCenter::shared().history().size();
    press("Unlock");
    // Unlocking removes only the entry just added, which brings Identifiers back to what it was
    // before the lock.
    EXPECT_EQ(stored("Identifiers"), identifiersBefore);
    EXPECT_EQ(stored("TempUnlock"), Value(true));
    EXPECT_EQ(stored("TempAppCheck"), Value(Array{Value("com.apple.mobileslideshow")}));
    EXPECT_EQ(darwinSince(mark), (std::vector<std::string>{"zelt.corvanepro.reload.locked.icons", "zelt.cvp.reload.photo.camera"}));
    // One in-process reload per change, so two in total.
    EXPECT_EQ(inProcess.size(), 2u);
    EXPECT_FALSE(showsLock(tile("Photos")));
}

TEST_F(GridPageTest, CancelInEitherSheetChangesAndPostsNothing) {
    store("Identifiers", Array{entry("com.apple.mobilenotes", "1234")});
    openLoaded({app("Notes", "com.apple.mobilenotes"), app("Mail", "com.apple.mobilemail")});
    // Comparing the file's bytes shows that Cancel wrote nothing, not even an unchanged copy.
    std::string file = device.readHostFile(corvane::kPreferencePath);
    std::size_t mark = DarwinNotifyCenter::shared().history().size();
    for (const char* name : {"Notes", "Mail"}) {
        tapTile(name);
        ASSERT_TRUE(top());
        press("Cancel");
        EXPECT_FALSE(top());
    }
    EXPECT_EQ(device.readHostFile(corvane::kPreferencePath), file);
    EXPECT_TRUE(darwinSince(mark).empty());
    EXPECT_TRUE(inProcess.empty());
}

TEST_F(GridPageTest, WarningNameShowsTheWarningAndTheSheetFollowsAfterATenthOfASecond) {
    store("Identifiers", Array{entry("com.apple.Preferences", "1234")});
    openLoaded({app("Settings", "com.apple.Preferences"), app("Cydia", "com.saurik.Cydia")});
    struct Case {
        const char* name;
        const char* sheetTitle;
    };
    // The first case locks, because it is not in Identifiers, and the second unlocks, because it
    // is stored locked. So the warning comes before either kind of sheet.
    for (const auto& c : {Case{"Cydia", "Would you like to lock Cydia?"}, Case{"Settings", "Would you like to unlock Settings?"}}) {
        tapTile(c.name);
        auto warning = std::dynamic_pointer_cast<AlertView>(top());
        ASSERT_TRUE(warning);
        EXPECT_EQ(warning->title(), "Warning!");
        EXPECT_EQ(warning->message(),
                  "If you lock this application and you lose your password there can be serious consequences. If you "
                  "wish to lock this application anyway please don't forget your password or you may not be able to "
                  "access that app without help.");
        EXPECT_EQ(warning->buttonTitles(), std::vector<std::string>{"Dismiss"});
        press("Dismiss");
        EXPECT_FALSE(top());
        // Checking at 0.09 s and again at 0.11 s brackets the 0.1 s delay: no sheet before it, and
        // a sheet shown after it.
        RunLoop::main().runFor(0.09);
        EXPECT_FALSE(top()) << "not before 0.1 s";
        RunLoop::main().runFor(0.02);
        ASSERT_TRUE(top());
        EXPECT_EQ(top()->title(), c.sheetTitle);
        press("Cancel");
    }
}

TEST_F(GridPageTest, KillAlertsDismissesSheetsAndTheWarningWithoutActing) {
    openLoaded({app("Notes", "com.apple.mobilenotes"), app("Phone", "com.apple.mobilephone")});
    std::string file = device.readHostFile(corvane::kPreferencePath);

    tapTile("Notes");
    // The sheet must be visible before the kill, so that the kill is what removes it.
    ASSERT_TRUE(page->lockSheet() && page->lockSheet()->isVisible());
    NotificationCenter::defaultCenter().postNotification("CorvaneKillAlerts");
    EXPECT_FALSE(top());

    tapTile("Phone");
    ASSERT_TRUE(page->warningAlert() && page->warningAlert()->isVisible());
    NotificationCenter::defaultCenter().postNotification("CorvaneKillAlerts");
    EXPECT_FALSE(top());
    // A full second covers the 0.1 s delay after the warning. No sheet appears because the warning
    // closed without a button choice.
    RunLoop::main().runFor(1);
    EXPECT_FALSE(top()) << "a dismissal by the page is no button choice: no sheet follows";
    EXPECT_EQ(device.readHostFile(corvane::kPreferencePath), file);
}

TEST_F(GridPageTest, FolderLockingWithAndWithoutLockAllFolder) {
    const std::string chess = "com.zelt.demo.chess", center = "com.apple.gamecenter";
    Array catalogue{folder("Games", "folder.games", {chess, center}), app("Chess", chess), app("Game Center", center)};

    // Off: one entry named after the folder.
    store("LockAllFolder", false);
    openLoaded(catalogue);
    tapTile("Games");
    press("Lock");
    // With LockAllFolder off, the entry is keyed by the folder's name "Games" with the folder
    // flag, not by its BundleID "folder.games".
    EXPECT_EQ(stored("Identifiers"), Value(Array{entry("Games", "1234", true)}));
    EXPECT_EQ(stored("TempAppCheck"), Value(Array{Value("Games")}));
    EXPECT_FALSE(showsLock(tile("Games"))) << "the tile matches by the record's BundleID, not the folder's name";
    tapTile("Games");
    press("Unlock");
    // Unlocking leaves an empty array rather than removing the key.
    EXPECT_EQ(stored("Identifiers"), Value(Array{}));

    // On: the members follow in the folder's order; one already locked with its own
    // password gets a second entry, one locked with the same password none.
    store("LockAllFolder", true);
    // One member is locked under another password and the other under the universal one, which
    // makes the two differ when the folder is locked.
    store("Identifiers", Array{entry(chess, "9999"), entry(center, "1234")});
    root->popToRootViewControllerAnimated(false);
    openLoaded(catalogue);
    tapTile("Games");
    press("Lock");
    // Entries are appended as the folder first, then each member in folder order. Chess gets a
    // second entry because its existing one has another password, while Game Center already has
    // 1234 and gets none. TempAppCheck lists the folder and both members.
    EXPECT_EQ(stored("Identifiers"), Value(Array{entry(chess, "9999"), entry(center, "1234"), entry("Games", "1234", true),
                                                 entry(chess, "1234")}));
    EXPECT_EQ(stored("TempAppCheck"), (Value(Array{Value("Games"), Value(chess), Value(center)})));
    EXPECT_EQ(stored("TempUnlock"), Value(false));

    // Unlocking the folder takes every member's entry with it.
    tapTile("Games");
    press("Unlock");
    // Every entry for the folder or one of its members goes, including both Chess entries.
    // TempAppCheck lists the removed identifiers in their stored order: chess, center, Games,
    // chess.
    EXPECT_EQ(stored("Identifiers"), Value(Array{}));
    EXPECT_EQ(stored("TempUnlock"), Value(true));
    EXPECT_EQ(stored("TempAppCheck"), (Value(Array{Value(chess), Value(center), Value("Games"), Value(chess)})));

    // Off again: unlocking the folder leaves its members locked.
    store("LockAllFolder", false);
    // With LockAllFolder off again, only the folder's own entry is the target of the unlock.
    store("Identifiers", Array{entry("Games", "1234", true), entry(chess, "1234")});
    root->popToRootViewControllerAnimated(false);
    openLoaded(catalogue);
    tapTile("Games");
    press("Unlock");
    // The member's entry survives, and TempAppCheck names only the folder.
    EXPECT_EQ(stored("Identifiers"), Value(Array{entry(chess, "1234")}));
    EXPECT_EQ(stored("TempAppCheck"), Value(Array{Value("Games")}));
}

// Here the folder's BundleID equals its name, so the entry keyed by the name matches the tile and
// the badge shows.
TEST_F(GridPageTest, FolderTileShowsItsLockBadgeWhenItsBundleIDIsItsName) {
    openLoaded({folder("Games", "Games", {"a"}), app("a", "a")});
    tapTile("Games");
    press("Lock");
    EXPECT_TRUE(showsLock(tile("Games")));
}

TEST_F(GridPageTest, TheWorkingCopyDecidesAndIsWrittenBackWhole) {
    openLoaded({app("Notes", "com.apple.mobilenotes"), app("Mail", "com.apple.mobilemail")});
    // Locked elsewhere after the page read "Identifiers": the page still offers to lock it.
    store("Identifiers", Array{entry("com.apple.mobilenotes", "1234")});
    // Identifiers was written after the page read it, so the page's copy still lacks Notes and
    // offers Lock. Writing that copy back whole with the new entry leaves exactly one entry, not a
    // duplicate.
    tapTile("Notes");
    EXPECT_EQ(top()->title(), "Would you like to lock Notes?");
    press("Lock");
    EXPECT_EQ(stored("Identifiers"), Value(Array{entry("com.apple.mobilenotes", "1234")}));
}

TEST_F(GridPageTest, NothingIsLockedWithoutAnIdentifierOrAPassword) {
    // A numeric BundleID is no identifier, so locking this record must store and post nothing.
    Value nameless(Dictionary{{"AppName", "Ghost"}, {"BundleID", Value(7)}});
    openLoaded({nameless, app("Notes", "com.apple.mobilenotes")});
    std::size_t mark = DarwinNotifyCenter::shared().history().size();
    tapTile("Ghost");
    press("Lock");
    EXPECT_TRUE(stored("Identifiers").isAbsent());
    EXPECT_TRUE(darwinSince(mark).empty());

    root->popToRootViewControllerAnimated(false);
    // With no universal password at all, Lock has nothing to store in an entry.
    PreferenceStore::removeObjectForMyKey(std::string("UniversalPassword"));
    openLoaded({app("Notes", "com.apple.mobilenotes")});
    mark = DarwinNotifyCenter::shared().history().size();
    tapTile("Notes");
    press("Lock");
    EXPECT_TRUE(stored("Identifiers").isAbsent()) << "an entry without a password would open with none";
    EXPECT_TRUE(darwinSince(mark).empty());

    // A stored password of another type is no password: a boolean true must not
    // lock Photos with its text "1".
    for (const Value& odd : {Value(true), Value(Array{Value("1234")}), Value(Dictionary{})}) {
        // Each odd value is stored and the page is reopened, so the page reads that value as the
        // password.
        root->popToRootViewControllerAnimated(false);
        store("UniversalPassword", odd);
        openLoaded({app("Photos", "com.apple.mobileslideshow")});
        mark = DarwinNotifyCenter::shared().history().size();
        tapTile("Photos");
        press("Lock");
        EXPECT_TRUE(stored("Identifiers").isAbsent());
        EXPECT_TRUE(darwinSince(mark).empty());
    }
    // A number is a password by its text.
    root->popToRootViewControllerAnimated(false);
    // A numeric password is stored as its text: 1234 becomes "1234".
    store("UniversalPassword", Value(1234));
    openLoaded({app("Photos", "com.apple.mobileslideshow")});
    tapTile("Photos");
    press("Lock");
    EXPECT_EQ(stored("Identifiers"), Value(Array{corvane::makeLockEntry("com.apple.mobileslideshow", "1234", false)}));
}

TEST_F(GridPageTest, RotationClosesThePageAndDisappearingDetachesTheTiles) {
    openLoaded({app("Notes", "com.apple.mobilenotes"), app("Mail", "com.apple.mobilemail")});
    auto& center = NotificationCenter::defaultCenter();
    // The fixture's observer plus one for each of the two tiles.
    EXPECT_EQ(center.observerCount("ReloadAppLockedOrNot"), 1u + 2u);
    std::weak_ptr<CorvaneAllAppsController> weak = page;
    // Dropping the fixture's reference leaves the page held only by the view stack and its tiles,
    // so it must be freed once rotation closes it.
    page.reset();

    Application::shared().rotateTo(InterfaceOrientation::LandscapeLeft);
    EXPECT_EQ(root->viewControllers().size(), 1u);
    EXPECT_TRUE(weak.expired()) << "the tiles let go of the page";
    EXPECT_EQ(center.observerCount("ReloadAppLockedOrNot"), 1u) << "only the test's own observer";
    // Closing the page also removes its observers for completion, progress and kill.
    for (const char* name : {"CheckOnApplicationsCVP", "CheckOnAppLoading", "CorvaneKillAlerts"})
        EXPECT_EQ(center.observerCount(name), 0u) << name;
}

TEST_F(GridPageTest, LeavingTheSettingsAppClosesThePageAndItsSheet) {
    openLoaded({app("Notes", "com.apple.mobilenotes")});
    tapTile("Notes");
    ASSERT_TRUE(top());
    std::weak_ptr<CorvaneAllAppsController> weak = page;
    page.reset();
    // Resigning and becoming active again closes both the sheet and the page, and the sheet stores
    // nothing.
    Application::shared().resignActive();
    Application::shared().becomeActive();
    EXPECT_FALSE(top());
    EXPECT_EQ(root->viewControllers().size(), 1u);
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(stored("Identifiers").isAbsent());
}

TEST_F(GridPageTest, BannerPlacedOnceByOrientationAndWallpaperBehindTheGrid) {
    // The wallpaper is copied to the path the page loads it from, so the image view has an image.
    std::filesystem::create_directories(device.host("/var/mobile/Library/CorvaneLiteiPad"));
    std::filesystem::copy_file(std::string(CORVANE_SOURCE_DIR) + "/settings/resources/CorvaneLock2.png",
                               device.host(corvane::kWallpaperPath));
    openLoaded({app("Notes", "com.apple.mobilenotes")});
    auto banner = page->bannerView();
    ASSERT_TRUE(banner);
    // In portrait the 468x60 banner sits with its top at 1024 - 125 = 899.
    EXPECT_EQ(banner->frame(), (Rect{0, 1024 - 125, 468, 60}));
    EXPECT_EQ(banner->superview(), page->view().get());
    EXPECT_EQ(banner->requestCount(), 1);
    // Back to front: wallpaper, then scroll view, with the banner last.
    auto& views = page->view()->subviews();
    ASSERT_GE(views.size(), 3u);
    auto* wallpaper = dynamic_cast<ImageView*>(views[0].get());
    ASSERT_TRUE(wallpaper);
    EXPECT_EQ(wallpaper->frame(), (Rect{0, 0, 768, 1024}));
    EXPECT_TRUE(wallpaper->image());
    EXPECT_EQ(views[1], page->appScrollView());
    EXPECT_EQ(views.back(), banner) << "the banner is in front";

    // A later appearance keeps the same banner, which shows it is placed once per page.
    ViewController::sendViewDidAppear(*page, false);
    EXPECT_EQ(page->bannerView(), banner);

    root->popToRootViewControllerAnimated(false);
    Application::shared().rotateTo(InterfaceOrientation::LandscapeRight);
    openLoaded({app("Notes", "com.apple.mobilenotes")});
    // In landscape the banner is 728x90 at the top, above a scroll view that starts at y = 90.
    EXPECT_EQ(page->bannerView()->frame(), (Rect{0, 0, 728, 90}));
}

} // namespace

// A lock or unlock the file would not take is told as "Save Error!", changes
// neither the file nor the page, and is announced to no one.
TEST_F(GridPageTest, ALockOrUnlockTheFileRefusesIsToldAndChangesNothing) {
    const std::string chess = "com.zelt.demo.chess";
    struct Case {
        const char* what;
        const char* tile;
        const char* button;
        bool lockAllFolder;
    };
    // Lock, unlock, folder lock with members, and unlock of a member. Each case starts from a
    // fresh file where Notes and Chess are locked with "1234".
    const Case cases[] = {
        {"lock", "Mail", "Lock", false},
        {"unlock", "Notes", "Unlock", false},
        {"lock a folder with its members", "Games", "Lock", true},
        {"unlock a member", "Chess", "Unlock", true},
    };
    const Array catalogue{app("Notes", "com.apple.mobilenotes"), app("Mail", "com.apple.mobilemail"),
                          folder("Games", "Games", {chess}), app("Chess", chess)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        root->popToRootViewControllerAnimated(false);
        inProcess.clear();
        // Removing the file before writing makes each case start with only these three keys.
        std::filesystem::remove(device.host(corvane::kPreferencePath));
        PreferenceStore::writeDictToSave(Dictionary{{"UniversalPassword", "1234"}, {"LockAllFolder", c.lockAllFolder},
                                                    {"Identifiers", Array{entry("com.apple.mobilenotes", "1234"), entry(chess, "1234")}}});
        openLoaded(catalogue);
        // The working copy and the tile's badge are taken before the refused change, to compare
        // with afterwards.
        const Array working = page->identifiersArray();
        const bool lockedBefore = showsLock(tile(c.tile));

        // The bytes that damagePreferences returns are the ones expectSaveError is given.
        const std::string bytes = damagePreferences();
        const std::size_t mark = DarwinNotifyCenter::shared().history().size();
        tapTile(c.tile);
        press(c.button);
        expectSaveError(bytes);
        EXPECT_TRUE(darwinSince(mark).empty()) << "no reload for a change that was not stored";
        EXPECT_TRUE(inProcess.empty());
        EXPECT_EQ(page->identifiersArray(), working) << "the working copy stays as the file had it";
        EXPECT_EQ(showsLock(tile(c.tile)), lockedBefore);

        // Once the file is whole again, the same choice is offered, and taken.
        std::filesystem::remove(device.host(corvane::kPreferencePath));
        // With the damaged file removed the store can write again, and because the working copy
        // never changed, the same button is offered.
        tapTile(c.tile);
        ASSERT_TRUE(top());
        EXPECT_EQ(top()->buttonTitles().front(), c.button);
        press(c.button);
        EXPECT_FALSE(top()) << "saved this time";
        // Counted from the same mark: nothing from the refused attempt and the usual pair from the
        // saved one.
        EXPECT_EQ(darwinSince(mark).size(), 2u);
    }
}
