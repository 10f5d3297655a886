// The hide page: loading behind the overlay, which applications it offers, the
// grid with its own margins, the sheets, hiding and showing by whole records,
// the one-time warning, a second completion from the provider, and how the
// page closes, its sheets and tiles with it.

#include "HiddenPagesFixture.h"

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/ActionSheet.h"
#include "platform/uikit/AlertView.h"
#include "platform/uikit/ImageView.h"
#include "settings/hidden/CorvaneHideAppsController.h"

namespace {

using corvane::AppsCustomView;
using corvane::CorvaneHideAppsController;
using corvane::PreferenceStore;
using namespace platform;

class HidePageTest : public corvane::testing::HiddenPagesTest {
protected:
    // The base SetUp runs first so the fixture's store exists before the warning mark is written
    // into it. The observer is registered with this fixture as its owner, and that is why the
    // later observer counts include one entry for the test itself.
    void SetUp() override {
        HiddenPagesTest::SetUp();
        // Past the one-time warning unless a test asks for it.
        store("FirstOpenHideApps", Value("Initiated"));
        // Each reload is kept as the notification object's description followed by the Darwin mark
        // at that moment. If a reload reads "Notes after N" and N equals the mark taken before the
        // press, the local reload went out before any Darwin post.
        NotificationCenter::defaultCenter().addObserver(this, "ReloadAppHiddenOrNot", [this](const Notification& n) {
            hiddenReloads.push_back(n.object.description() + " after " + std::to_string(darwinMark()));
        });
    }
    // The page is kept in the fixture field because tileNames, tile and the tests all reach the
    // grid through it.
    std::shared_ptr<CorvaneHideAppsController> open() {
        page = openPage<CorvaneHideAppsController>("CorvaneHideAppsController");
        return page;
    }
    void providerDone() { NotificationCenter::defaultCenter().postNotification("CheckOnApplicationsCVP"); }
    // The catalogue is written before the page opens, and the provider's completion is posted
    // last. The second-completion test shows that the catalogue is read when that completion
    // arrives.
    std::shared_ptr<CorvaneHideAppsController> openLoaded(const Array& records) {
        writeCatalogue(records);
        open();
        providerDone();
        return page;
    }
    // The names come back in the order of appButtonsArray, so a test comparing this list also
    // checks the sort.
    std::vector<std::string> tileNames() {
        std::vector<std::string> names;
        for (const auto& t : page->appButtonsArray()) names.push_back(nameOf(*t));
        return names;
    }
    // When no tile has the name, a failure is recorded and the first tile is returned, so the test
    // can go on and report more.
    AppsCustomView& tile(const std::string& name) {
        for (const auto& t : page->appButtonsArray())
            if (nameOf(*t) == name) return *t;
        ADD_FAILURE() << "no tile " << name;
        return *page->appButtonsArray().front();
    }
    // This is null when nothing is on top or when the top prompt is an alert and not an action
    // sheet.
    std::shared_ptr<ActionSheet> sheet() { return std::dynamic_pointer_cast<ActionSheet>(top()); }

    std::shared_ptr<CorvaneHideAppsController> page;
    std::vector<std::string> hiddenReloads;
};

// The catalogue is already on disk, but no tile may appear until the provider reports completion.
TEST_F(HidePageTest, LoadingOverlayFollowsTheProviderAndTheCatalogueIsReadOnlyWhenItIsDone) {
    writeCatalogue({app("Notes", "com.apple.mobilenotes")});
    std::size_t before = darwinMark();
    open();
    // Opening posts exactly one Darwin notification, zelt.tesl.grabinfo, and nothing else.
    EXPECT_EQ(darwinSince(before), std::vector<std::string>{"zelt.tesl.grabinfo"});
    EXPECT_EQ(page->view(), page->mainAppView());
    EXPECT_EQ(page->navigationItem().title, "Hide Applications");
    auto* overlay = page->waitHud();
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->hud().frame(), (Rect{136, 275, 200, 205}));
    EXPECT_EQ(overlay->hud().text(), "Please Wait... Loading Applications");
    EXPECT_EQ(overlay->label().text(), "Loading...");
    // While the overlay is up, the grid stays empty.
    EXPECT_TRUE(page->appButtonsArray().empty());

    // There are seven posts but only six stages. The seventh post checks that progress stays at
    // 1.0 with "Finished!" and does not run past the last stage.
    const std::pair<double, const char*> stages[] = {{0.18, "Initializing..."},     {0.25, "Gathering Applications..."},
                                                     {0.4, "Updating Database..."}, {0.6, "Saving Icons..."},
                                                     {0.8, "Cleaning Up..."},       {1.0, "Finished!"},
                                                     {1.0, "Finished!"}};
    for (const auto& [progress, label] : stages) {
        NotificationCenter::defaultCenter().postNotification("CheckOnAppLoading");
        // AppLoading is printed only on failure, to show which stage the page thinks it reached.
        EXPECT_DOUBLE_EQ(overlay->bar().progress(), progress) << page->AppLoading();
        EXPECT_EQ(overlay->label().text(), label) << page->AppLoading();
    }
    providerDone();
    // Completion removes the overlay. No prompt follows, because SetUp already marked the warning
    // as seen.
    EXPECT_FALSE(page->waitHud());
    EXPECT_EQ(tileNames(), std::vector<std::string>{"Notes"});
    EXPECT_FALSE(top());
}

// The hidden list holds Cydia, which the catalogue also has, plus an older Notes record and Gone,
// which the catalogue lacks.
TEST_F(HidePageTest, OffersNoFoldersNorTheSystemsOwnAppsButEveryHiddenRecord) {
    Value notesNow = app("Notes", "com.apple.mobilenotes");
    Value notesThen = app("Notes", "com.apple.mobilenotes", "/old/notes.png");
    Value cydia = app("Cydia", "com.saurik.Cydia");
    Value gone = app("Gone", "com.example.gone");
    store("HiddenApplications", Value(Array{cydia, notesThen, gone}));
    // Settings and Phone are left out, but the lowercase "settings" with another identifier is
    // offered. The expected list also leaves out Rock and the Games folder. Cydia shows once even
    // though it is both hidden and catalogued.
    openLoaded({app("Settings", "com.apple.Preferences"), app("Rock", "com.rock"), cydia, app("Phone", "com.apple.phone"),
                folder("Games"), notesNow, app("Mail", "com.apple.mobilemail"), app("apple", "a"), app("Zoo", "z"),
                app("settings", "lower")});

    // Case-sensitive by character code: capitals first.
    EXPECT_EQ(tileNames(), (std::vector<std::string>{"Cydia", "Gone", "Mail", "Notes", "Notes", "Zoo", "apple", "settings"}));
    // Both Notes tiles are collected, so the test can check that each Notes record has its own
    // tile.
    std::vector<Value> notes;
    for (const auto& t : page->appButtonsArray())
        if (nameOf(*t) == "Notes") notes.push_back(t->appDictionary());
    EXPECT_TRUE(std::find(notes.begin(), notes.end(), notesNow) != notes.end());
    EXPECT_TRUE(std::find(notes.begin(), notes.end(), notesThen) != notes.end()) << "both records, once each";

    // Hidden by the record itself: the Notes tile of the stored record is half
    // transparent, the one of the catalogue's current record is not.
    for (const auto& t : page->appButtonsArray()) {
        // Hidden status is decided by whole-record equality. notesThen differs from notesNow only
        // in the icon path, and only notesThen is hidden.
        bool hidden = nameOf(*t) == "Cydia" || nameOf(*t) == "Gone" || t->appDictionary() == notesThen;
        EXPECT_EQ(t->IsHidden(), hidden) << nameOf(*t);
        EXPECT_EQ(t->alpha(), hidden ? 0.5 : 1.0) << nameOf(*t);
        // Every tile on this page reports that it belongs to the hide controller, hidden or not.
        EXPECT_TRUE(t->IsHideAppsController());
    }
}

// In portrait a row holds five tiles 93 apart, so the sixth tile starts a second row at y 110. In
// landscape a row holds seven tiles 105 apart, so the eighth tile wraps.
TEST_F(HidePageTest, GridUsesThisPagesOwnMarginsInBothOrientations) {
    struct Case {
        int records;
        InterfaceOrientation orientation;
        double contentHeight;
        Rect lastTile;
    };
    // Worked example for the first case: five records in portrait put the last tile at x 10 + 4 ×
    // 93 = 382 on the first row, with a content height of 190.
    const Case cases[] = {
        {5, InterfaceOrientation::Portrait, 110 + 80, {10 + 4 * 93, 10, 72, 92}},
        {6, InterfaceOrientation::PortraitUpsideDown, 110 + 165, {10, 110, 72, 92}},
        {7, InterfaceOrientation::LandscapeLeft, 110 + 325, {10 + 6 * 105, 10, 72, 92}},
        {8, InterfaceOrientation::LandscapeRight, 110 + 425, {10, 110, 72, 92}},
        {1, InterfaceOrientation::Portrait, 10 + 165, {10, 10, 72, 92}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.records) + " records");
        // The rotation happens before the page opens, so the page lays out in that orientation
        // from the start.
        Application::shared().rotateTo(c.orientation);
        openLoaded(apps(c.records));
        EXPECT_EQ(page->IsInPortrait(), !isLandscape(c.orientation));
        auto& scroll = *page->appScrollView();
        EXPECT_EQ(scroll.frame(), (Rect{0, 0, 768, 1024})) << "the whole screen in either orientation";
        EXPECT_EQ(scroll.contentSize(), (Size{768, c.contentHeight}));
        EXPECT_FALSE(scroll.showsHorizontalScrollIndicator());
        EXPECT_FALSE(scroll.showsVerticalScrollIndicator());
        auto tiles = tilesIn(scroll);
        ASSERT_EQ(tiles.size(), static_cast<std::size_t>(c.records));
        EXPECT_EQ(tiles.front()->frame(), (Rect{10, 10, 72, 92}));
        EXPECT_EQ(tiles.back()->frame(), c.lastTile);
        // Tags count from 1 in grid order.
        for (std::size_t i = 0; i < tiles.size(); ++i) EXPECT_EQ(tiles[i]->tag(), static_cast<int>(i + 1));
        // The page is popped and portrait is restored, so each case opens a fresh page from the
        // same starting state.
        root->popToRootViewControllerAnimated(false);
        Application::shared().rotateTo(InterfaceOrientation::Portrait);
    }
}

TEST_F(HidePageTest, HidingThenShowingKeepsTheWholeRecordAndTellsTilesThenTheCompanion) {
    Value notes = app("Notes", "com.apple.mobilenotes");
    // An "Extra" key the page does not know about is added, to check that hiding stores the record
    // untouched.
    Dictionary extra = *notes.asDictionary();
    extra["Extra"] = Value(Array{Value(1), Value("two")});
    Value notesWithExtra(extra);
    openLoaded({notesWithExtra, app("Mail", "com.apple.mobilemail")});
    // No lock sheet exists until a tile is tapped.
    ASSERT_TRUE(page->lockSheet() == nullptr);

    tap("Notes");
    auto hide = sheet();
    ASSERT_TRUE(hide);
    EXPECT_EQ(hide, page->lockSheet());
    EXPECT_EQ(hide->title(), "Would you like to hide Notes?");
    EXPECT_EQ(hide->numberOfButtons(), 2);
    EXPECT_EQ(hide->buttonTitleAtIndex(0), "Hide");
    EXPECT_EQ(hide->buttonTitleAtIndex(1), "Cancel");
    // The destructive index is 1, which is the Cancel button, not Hide.
    EXPECT_EQ(hide->destructiveButtonIndex(), 1);
    EXPECT_EQ(hide->actionSheetStyle(), ActionSheetStyle::BlackTranslucent);
    // The hide sheet and the show sheet carry different tags. Later tests use 94208 to tell that
    // the show sheet opened.
    EXPECT_EQ(hide->tag(), 64202);

    std::size_t before = darwinMark();
    press("Hide");
    EXPECT_EQ(stored("HiddenApplications"), Value(Array{notesWithExtra})) << "the whole record, unknown keys included";
    // The mark inside the reload string equals the mark taken before the press, so tiles heard of
    // the hide before the Darwin relayout post.
    EXPECT_EQ(hiddenReloads, std::vector<std::string>{"Notes after " + std::to_string(before)});
    // A hide posts the relayout Darwin notification exactly once.
    EXPECT_EQ(darwinSince(before), std::vector<std::string>{"zelt.corvanepro.relayout.screen"});
    EXPECT_EQ(tile("Notes").alpha(), 0.5);
    EXPECT_EQ(tile("Mail").alpha(), 1.0);

    tap("Notes");
    auto show = sheet();
    ASSERT_TRUE(show);
    EXPECT_EQ(show, page->unlockSheet());
    EXPECT_EQ(show->title(), "Would you like to unhide Notes?");
    EXPECT_EQ(show->buttonTitleAtIndex(0), "Show");
    EXPECT_EQ(show->buttonTitleAtIndex(1), "Cancel");
    EXPECT_EQ(show->destructiveButtonIndex(), 1);
    EXPECT_EQ(show->tag(), 94208);
    press("Show");
    // Showing the last hidden record writes an empty array; it does not remove the key.
    EXPECT_EQ(stored("HiddenApplications"), Value(Array{})) << "written, and empty";
    EXPECT_EQ(tile("Notes").alpha(), 1.0);
    // Counting from the same mark, the hide and the show each add one Darwin post, for two in all.
    EXPECT_EQ(darwinSince(before).size(), 2u);
}

TEST_F(HidePageTest, CancelInEitherSheetChangesAndPostsNothing) {
    Value mail = app("Mail", "com.apple.mobilemail");
    store("HiddenApplications", Value(Array{mail}));
    openLoaded({app("Notes", "com.apple.mobilenotes"), mail});
    // Notes is unhidden and gets the hide sheet; Mail is stored as hidden and gets the show sheet.
    // So each iteration cancels a different sheet.
    for (const char* name : {"Notes", "Mail"}) {
        SCOPED_TRACE(name);
        std::size_t before = darwinMark();
        tap(name);
        ASSERT_TRUE(sheet());
        press("Cancel");
        EXPECT_FALSE(top());
        // The stored list and both notification logs are the same as before the tap.
        EXPECT_EQ(stored("HiddenApplications"), Value(Array{mail}));
        EXPECT_TRUE(darwinSince(before).empty());
        EXPECT_TRUE(hiddenReloads.empty());
    }
}

// Gone has no catalogue record, and Notes has a newer record than the hidden one.
TEST_F(HidePageTest, AHiddenAppThatLeftTheCatalogueOrChangedSinceCanBeShownAgain) {
    Value gone = app("Gone", "com.example.gone");
    Value notesThen = app("Notes", "com.apple.mobilenotes", "/old/notes.png");
    Value notesNow = app("Notes", "com.apple.mobilenotes");
    store("HiddenApplications", Value(Array{gone, notesThen}));
    openLoaded({notesNow});

    // The Gone tile comes only from the hidden list, yet it still offers the show sheet.
    tap("Gone");
    press("Show");
    EXPECT_EQ(stored("HiddenApplications"), Value(Array{notesThen}));

    // The current record of Notes is another record than the hidden one: its
    // tile is not hidden, and hiding it adds it beside the old one.
    AppsCustomView* current = nullptr;
    for (const auto& t : page->appButtonsArray())
        if (t->appDictionary() == notesNow) current = t.get();
    ASSERT_TRUE(current);
    EXPECT_FALSE(current->IsHidden());
    std::size_t before = darwinMark();
    Automation::tapView(*current);
    ASSERT_TRUE(sheet());
    EXPECT_EQ(sheet()->title(), "Would you like to hide Notes?");
    press("Hide");
    // The new record is appended after the old one, so the hidden list holds two Notes records.
    EXPECT_EQ(stored("HiddenApplications"), Value(Array{notesThen, notesNow}));
    EXPECT_EQ(darwinSince(before), std::vector<std::string>{"zelt.corvanepro.relayout.screen"});
    // There is one reload from showing Gone and one from hiding the current Notes.
    EXPECT_EQ(hiddenReloads.size(), 2u);

    // Each record shows again from its own tile.
    for (const Value& record : {notesThen, notesNow}) {
        for (const auto& t : page->appButtonsArray())
            if (t->appDictionary() == record) Automation::tapView(*t);
        ASSERT_TRUE(sheet());
        EXPECT_EQ(sheet()->title(), "Would you like to unhide Notes?");
        press("Show");
    }
    EXPECT_EQ(stored("HiddenApplications"), Value(Array{}));
}

// Both records are named Clock but have different identifiers, so name alone cannot tell them
// apart.
TEST_F(HidePageTest, ApplicationsOfTheSameNameAreHiddenAndShownEachOnItsOwn) {
    Value work = app("Clock", "com.example.work-clock");
    Value home = app("Clock", "com.example.home-clock");
    openLoaded({work, home});
    // Tiles are found by record, not name, because tile() would always return the first Clock.
    auto tileOf = [&](const Value& record) -> AppsCustomView& {
        for (const auto& t : page->appButtonsArray())
            if (t->appDictionary() == record) return *t;
        ADD_FAILURE() << "no tile";
        return *page->appButtonsArray().front();
    };
    Automation::tapView(tileOf(work));
    press("Hide");
    EXPECT_EQ(tileOf(work).alpha(), 0.5);
    EXPECT_EQ(tileOf(home).alpha(), 1.0) << "the other Clock is not hidden";

    Automation::tapView(tileOf(home));
    ASSERT_TRUE(sheet());
    EXPECT_EQ(sheet()->title(), "Would you like to hide Clock?");
    press("Hide");
    // Records are appended in the order they were hidden.
    EXPECT_EQ(stored("HiddenApplications"), Value(Array{work, home}));

    Automation::tapView(tileOf(work));
    ASSERT_TRUE(sheet());
    // The work Clock is hidden, so tapping it opens the show sheet.
    EXPECT_EQ(sheet()->tag(), 94208);
    press("Show");
    EXPECT_EQ(stored("HiddenApplications"), Value(Array{home}));
    EXPECT_EQ(tileOf(work).alpha(), 1.0);
    EXPECT_EQ(tileOf(home).alpha(), 0.5);
}

// The stored list holds Mail three times.
TEST_F(HidePageTest, ShowRemovesEveryCopyOfTheRecord) {
    Value mail = app("Mail", "com.apple.mobilemail");
    Value notes = app("Notes", "com.apple.mobilenotes");
    store("HiddenApplications", Value(Array{mail, notes, mail, mail}));
    openLoaded({mail, notes});
    tap("Mail");
    press("Show");
    // A single show removes all three copies of Mail and leaves Notes.
    EXPECT_EQ(stored("HiddenApplications"), Value(Array{notes}));
    EXPECT_EQ(tile("Mail").alpha(), 1.0);
}

TEST_F(HidePageTest, ARecordWithoutANameIsNotOfferedButOneHiddenBeforeCanBeShown) {
    // The nameless record has no AppName, and the numbered record has an AppName that is not a
    // string. Neither gets a tile.
    Value nameless(Dictionary{{"BundleID", "com.example.nameless"}, {"IsFolder", false}});
    Value numbered(Dictionary{{"AppName", Value(7)}, {"BundleID", "com.example.numbered"}, {"IsFolder", false}});
    Value mail = app("Mail", "com.apple.mobilemail");
    openLoaded({nameless, numbered, mail});
    EXPECT_EQ(tileNames(), std::vector<std::string>{"Mail"});
    root->popToRootViewControllerAnimated(false);

    // Hidden before such records were kept out: its tile is there, counts as
    // hidden, and showing it takes it out of the list and has the tile look again.
    store("HiddenApplications", Value(Array{nameless}));
    openLoaded({nameless, mail});
    ASSERT_EQ(page->appButtonsArray().size(), 2u);
    // An empty name finds the tile of the record without a name.
    AppsCustomView& blank = tile("");
    EXPECT_TRUE(blank.IsHidden());
    Automation::tapView(blank);
    ASSERT_TRUE(sheet());
    EXPECT_EQ(sheet()->tag(), 94208);
    press("Show");
    EXPECT_EQ(stored("HiddenApplications"), Value(Array{}));
    EXPECT_EQ(blank.alpha(), 1.0);
    // For a record without a name, the reload's object is described with the prefix "ReloadAll"
    // and not with the name.
    EXPECT_EQ(hiddenReloads.back().substr(0, 9), "ReloadAll");
}

TEST_F(HidePageTest, ASecondCompletionBuildsTheGridAgainInPlaceOfTheFirst) {
    Value mail = app("Mail", "com.apple.mobilemail");
    // The first grid has two tiles, which are kept to check their state after a rebuild.
    openLoaded({mail, app("Notes", "com.apple.mobilenotes")});
    auto first = page->appButtonsArray();
    ASSERT_EQ(first.size(), 2u);

    // The provider reports again, with an application more.
    writeCatalogue({mail, app("Notes", "com.apple.mobilenotes"), app("Safari", "com.apple.mobilesafari")});
    // The second completion reads the rewritten catalogue, so Safari appears.
    providerDone();
    EXPECT_EQ(tileNames(), (std::vector<std::string>{"Mail", "Notes", "Safari"}));
    auto tiles = tilesIn(*page->appScrollView());
    ASSERT_EQ(tiles.size(), 3u) << "each tile once";
    // The third tile sits at x 10 + 2 × 93 = 196 on the first row.
    EXPECT_EQ(tiles.back()->frame(), (Rect{10 + 2 * 93, 10, 72, 92}));
    EXPECT_EQ(page->appScrollView()->contentSize(), (Size{768, 10 + 165}));
    // Tiles from the first grid are removed from the view and no longer point back at the page.
    for (const auto& old : first) {
        EXPECT_FALSE(old->superview());
        EXPECT_FALSE(old->owner()) << "the first grid's tiles let go of the page";
    }
    // Hiding still works on the rebuilt grid.
    tap("Mail");
    press("Hide");
    EXPECT_EQ(stored("HiddenApplications"), Value(Array{mail}));
}

TEST_F(HidePageTest, RotatingWithASheetOpenClosesTheSheetWithThePage) {
    openLoaded({app("Notes", "com.apple.mobilenotes")});
    tap("Notes");
    ASSERT_TRUE(sheet());
    std::size_t before = darwinMark();
    // Rotation pops the page back to the root controller, and the open sheet goes away with it.
    Application::shared().rotateTo(InterfaceOrientation::LandscapeLeft);
    EXPECT_EQ(root->viewControllers().size(), 1u);
    EXPECT_FALSE(top()) << "no sheet is left over a page that is gone";
    // The hidden list was never written, so the sheet was closed without acting as Hide.
    EXPECT_TRUE(stored("HiddenApplications").isAbsent());
    EXPECT_TRUE(darwinSince(before).empty());

    // The messages the page showed go with it too.
    Application::shared().rotateTo(InterfaceOrientation::Portrait);
    // The warning mark is cleared, so the next open shows the Warning prompt after completion.
    PreferenceStore::removeObjectForMyKey(std::string("FirstOpenHideApps"));
    openLoaded({app("Notes", "com.apple.mobilenotes")});
    ASSERT_TRUE(top());
    EXPECT_EQ(top()->title(), "Warning");
    // Rotating with the warning up removes it along with the page.
    Application::shared().rotateTo(InterfaceOrientation::LandscapeLeft);
    EXPECT_FALSE(top());
}

TEST_F(HidePageTest, NoCatalogueShowsTheLoadingErrorThenTheOneTimeWarning) {
    // The warning mark is cleared once before the loop, so only the first iteration sees the
    // warning.
    PreferenceStore::removeObjectForMyKey(std::string("FirstOpenHideApps"));
    // Everything excluded and nothing hidden is the same as no catalogue.
    const Array catalogues[] = {{}, {folder("Games"), app("Settings", "com.apple.Preferences")}};
    bool first = true;
    for (const auto& records : catalogues) {
        // The first case deletes the catalogue file. The second case writes a catalogue whose only
        // records are a folder and Settings.
        if (records.empty())
            std::filesystem::remove(device.host(corvane::kCataloguePath));
        else
            writeCatalogue(records);
        open();
        providerDone();
        EXPECT_TRUE(page->appButtonsArray().empty());
        std::vector<std::string> titles;
        for (const auto& prompt : Application::shared().prompts()) titles.push_back(prompt->title());
        std::vector<std::string> expected{"Loading Error"};
        if (first) expected.push_back("Warning");
        // The error comes first. The warning appears only in the first round, because dismissing
        // it writes the mark.
        EXPECT_EQ(titles, expected) << "the warning once per preference file, after the error";
        auto error = std::dynamic_pointer_cast<AlertView>(Application::shared().prompts().front());
        EXPECT_EQ(error->message(), "Applications could not be loaded, please try again.");
        while (top()) press("Dismiss");
        // After dismissal the mark reads "Initiated" in both rounds.
        EXPECT_EQ(stored("FirstOpenHideApps"), Value("Initiated"));
        root->popToRootViewControllerAnimated(false);
        first = false;
    }
}

// The mark is cleared so that this opening counts as the first.
TEST_F(HidePageTest, WarningTextOnTheFirstGridOnly) {
    PreferenceStore::removeObjectForMyKey(std::string("FirstOpenHideApps"));
    openLoaded({app("Notes", "com.apple.mobilenotes")});
    auto warning = std::dynamic_pointer_cast<AlertView>(top());
    ASSERT_TRUE(warning);
    EXPECT_EQ(warning->title(), "Warning");
    EXPECT_EQ(warning->message(),
              "After you hide an application, when you unhide that app it will not appear in the same location (on your "
              "home page) that it was in prior to you hiding it.");
    // The warning offers only Dismiss.
    EXPECT_EQ(warning->numberOfButtons(), 1);
    EXPECT_EQ(warning->buttonTitleAtIndex(0), "Dismiss");
    press("Dismiss");
    root->popToRootViewControllerAnimated(false);
    // Reopening after Dismiss shows no prompt, because the mark is now stored.
    openLoaded({app("Notes", "com.apple.mobilenotes")});
    EXPECT_FALSE(top());
}

TEST_F(HidePageTest, LeavingTheSettingsAppDismissesTheSheetWithoutHidingAndClosesThePage) {
    openLoaded({app("Notes", "com.apple.mobilenotes")});
    tap("Notes");
    ASSERT_TRUE(sheet());
    // A weak pointer watches the page. The test's own strong reference is then dropped, so only
    // the app and the tiles could keep the page alive.
    std::weak_ptr<CorvaneHideAppsController> weak = page;
    page.reset();
    std::size_t before = darwinMark();
    // Resigning and becoming active again closes the page and the open sheet.
    Application::shared().resignActive();
    Application::shared().becomeActive();
    EXPECT_FALSE(top());
    EXPECT_EQ(root->viewControllers().size(), 1u);
    // The page is freed, so nothing else, tiles included, still holds it.
    EXPECT_TRUE(weak.expired()) << "the tiles let go of the page";
    // The hidden list is absent and no Darwin notification was posted, so closing did not act as
    // Hide.
    EXPECT_TRUE(stored("HiddenApplications").isAbsent());
    EXPECT_TRUE(darwinSince(before).empty());
}

TEST_F(HidePageTest, RotationClosesThePageAndItsTilesStopFollowingHides) {
    openLoaded({app("Notes", "com.apple.mobilenotes"), app("Mail", "com.apple.mobilemail")});
    auto& center = NotificationCenter::defaultCenter();
    // The count is the test's own observer plus one for each of the two tiles.
    EXPECT_EQ(center.observerCount("ReloadAppHiddenOrNot"), 1u + 2u);
    // One tile is kept alive past the page, to check that it lets go of its owner.
    auto kept = page->appButtonsArray().front();
    std::weak_ptr<CorvaneHideAppsController> weak = page;
    page.reset();

    Application::shared().rotateTo(InterfaceOrientation::LandscapeLeft);
    EXPECT_EQ(root->viewControllers().size(), 1u);
    EXPECT_TRUE(weak.expired());
    EXPECT_FALSE(kept->owner());
    // Once the page closes, its tiles stop observing reloads, and the page drops its observers for
    // the provider, loading and alert-kill notifications.
    EXPECT_EQ(center.observerCount("ReloadAppHiddenOrNot"), 1u) << "only the test's own observer";
    for (const char* name : {"CheckOnApplicationsCVP", "CheckOnAppLoading", "CorvaneKillAlerts"})
        EXPECT_EQ(center.observerCount(name), 0u) << name;
}

TEST_F(HidePageTest, WallpaperLiesBehindTheGridWhenPresent) {
    installWallpaper();
    openLoaded({app("Notes", "com.apple.mobilenotes")});
    const auto& views = page->view()->subviews();
    ASSERT_GE(views.size(), 2u);
    // The first subview is an image view covering the whole 768 × 1024 screen, with the scroll
    // view directly above it.
    auto* wallpaper = dynamic_cast<ImageView*>(views[0].get());
    ASSERT_TRUE(wallpaper);
    EXPECT_EQ(wallpaper->frame(), (Rect{0, 0, 768, 1024}));
    EXPECT_TRUE(wallpaper->image());
    EXPECT_EQ(views[1], page->appScrollView());

    // A damaged wallpaper is no picture, and no error.
    root->popToRootViewControllerAnimated(false);
    // Unreadable wallpaper bytes add no image view, and the scroll view becomes the first subview.
    device.writeHostFile(corvane::kWallpaperPath, "not a picture");
    openLoaded({app("Notes", "com.apple.mobilenotes")});
    EXPECT_EQ(page->view()->subviews().front(), page->appScrollView());
}

TEST_F(HidePageTest, DamagedHiddenListShowsTheRecordsItHoldsAndLosesNothing) {
    Value mail = app("Mail", "com.apple.mobilemail");
    // The list holds a string and a number around one real record.
    store("HiddenApplications", Value(Array{Value("junk"), mail, Value(7)}));
    openLoaded({app("Notes", "com.apple.mobilenotes")});
    // Only the dictionary entry gets a tile. Mail comes from the hidden list even though the
    // catalogue lacks it.
    EXPECT_EQ(tileNames(), (std::vector<std::string>{"Mail", "Notes"}));
    tap("Notes");
    press("Hide");
    // The non-record entries are written back in place, and the new record is appended after them.
    EXPECT_EQ(stored("HiddenApplications"), Value(Array{Value("junk"), mail, Value(7), app("Notes", "com.apple.mobilenotes")}))
        << "what the list held is written back as it was";

    // A list of the wrong type is no list.
    root->popToRootViewControllerAnimated(false);
    // When HiddenApplications is a string and not an array, the page starts with an empty
    // identifiers list.
    store("HiddenApplications", Value("nonsense"));
    openLoaded({app("Notes", "com.apple.mobilenotes")});
    EXPECT_TRUE(page->identifiersArray().empty());
    EXPECT_EQ(tileNames(), std::vector<std::string>{"Notes"});
}

} // namespace

// A hide or unhide the file would not take is told as "Save Error!", leaves the
// tile as it was and is announced to no one.
TEST_F(HidePageTest, AHideOrShowTheFileRefusesIsToldAndChangesNothing) {
    // Each case holds the tile to tap, the sheet button to press, and the alpha the tile must keep
    // when saving fails.
    struct Case {
        const char* tile;
        const char* button;
        double alpha;
    };
    const Value notes = app("Notes", "com.apple.mobilenotes");
    // Mail is unhidden, so Hide fails and it stays at 1.0. Notes is hidden, so Show fails and it
    // stays at 0.5.
    for (const Case& c : {Case{"Mail", "Hide", 1.0}, Case{"Notes", "Show", 0.5}}) {
        SCOPED_TRACE(c.button);
        // Each case starts from the root with a fresh preference file. That file holds the warning
        // mark and Notes as hidden.
        root->popToRootViewControllerAnimated(false);
        hiddenReloads.clear();
        std::filesystem::remove(device.host(corvane::kPreferencePath));
        PreferenceStore::writeDictToSave(
            Dictionary{{"FirstOpenHideApps", "Initiated"}, {"HiddenApplications", Value(Array{notes})}});
        openLoaded({notes, app("Mail", "com.apple.mobilemail")});
        // A tile looks at the file when tapped, so the damage comes with the sheet open.
        tap(c.tile);
        // The damage is done after the sheet opens and before the press. The returned bytes are
        // passed to expectSaveError after the press.
        const std::string bytes = damagePreferences();
        const std::size_t mark = darwinMark();
        press(c.button);
        expectSaveError(bytes);
        EXPECT_TRUE(darwinSince(mark).empty());
        EXPECT_TRUE(hiddenReloads.empty());
        EXPECT_EQ(tile(c.tile).alpha(), c.alpha);
        // identifiersArray still holds only Notes, the record the file had before the press.
        EXPECT_EQ(page->identifiersArray(), (Array{notes})) << "the list stays as the file had it";
    }
}

// The warning mark is cleared, so completion must try to write it.
TEST_F(HidePageTest, AOneTimeWarningWhoseMarkIsRefusedIsToldToo) {
    PreferenceStore::removeObjectForMyKey(std::string("FirstOpenHideApps"));
    writeCatalogue({app("Mail", "com.apple.mobilemail")});
    open();
    // The file is damaged between opening and completion, so the write of the mark is the one
    // refused.
    const std::string bytes = damagePreferences();
    providerDone();
    expectSaveError(bytes);
    ASSERT_TRUE(top());
    // The Warning prompt still appears after the save error.
    EXPECT_EQ(top()->title(), "Warning");
}
