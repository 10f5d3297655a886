// The launch page: tiles from the stored hidden records, sorted, in the hide
// page's grid; the empty-list label in both orientations; a tap stores the
// identifier before the companion is told; the page goes with its tiles.

#include "HiddenPagesFixture.h"

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Label.h"
#include "settings/hidden/CorvaneShowAndLaunchHiddenApps.h"

namespace {

using corvane::AppsCustomView;
using corvane::CorvaneShowAndLaunchHiddenApps;
using corvane::PreferenceStore;
using namespace platform;

// Unlike the hide page fixture, this one neither marks the warning nor observes reloads, so any
// ReloadAppHiddenOrNot observer counted here belongs to the page's tiles.
class LaunchPageTest : public corvane::testing::HiddenPagesTest {
protected:
    std::shared_ptr<CorvaneShowAndLaunchHiddenApps> open() {
        page = openPage<CorvaneShowAndLaunchHiddenApps>("CorvaneShowAndLaunchHiddenApps");
        return page;
    }
    std::shared_ptr<CorvaneShowAndLaunchHiddenApps> page;
};

// The label is checked against three kinds of empty list: the key missing, an empty array, and a
// value that is not an array.
TEST_F(LaunchPageTest, NoHiddenApplicationsShowsTheLabelInEitherOrientation) {
    struct Case {
        InterfaceOrientation orientation;
        Value hidden;
        Rect frame;
    };
    // The label sits at (75, 350) in both portrait orientations and at (195, 300) in both
    // landscape orientations, always 320 × 100.
    const Case cases[] = {
        {InterfaceOrientation::Portrait, Value(), {75, 350, 320, 100}},
        {InterfaceOrientation::PortraitUpsideDown, Value(Array{}), {75, 350, 320, 100}},
        {InterfaceOrientation::LandscapeLeft, Value(Array{}), {195, 300, 320, 100}},
        {InterfaceOrientation::LandscapeRight, Value("not a list"), {195, 300, 320, 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.orientation));
        Application::shared().rotateTo(c.orientation);
        // An absent Value marks the case where the key is removed instead of stored.
        if (c.hidden.isAbsent())
            PreferenceStore::removeObjectForMyKey(std::string("HiddenApplications"));
        else
            store("HiddenApplications", c.hidden);
        open();
        EXPECT_EQ(page->navigationItem().title, "Launch Hidden Apps");
        EXPECT_TRUE(tilesIn(*page->appScrollView()).empty());
        auto label = page->noHiddenAppsLabel();
        ASSERT_TRUE(label);
        EXPECT_EQ(label->superview(), page->view().get());
        EXPECT_EQ(label->frame(), c.frame);
        EXPECT_EQ(label->text(), "No Hidden Applications");
        EXPECT_EQ(label->textAlignment(), TextAlignment::Center);
        EXPECT_EQ(label->textColor(), Color::white());
        EXPECT_EQ(label->fontSize(), 26);
        EXPECT_TRUE(label->isBold());
        EXPECT_EQ(label->shadowColor(), std::optional<Color>(Color::black()));
        EXPECT_EQ(label->shadowOffset(), (Size{2, 1}));
        // This page opens with no loading overlay and no alert.
        EXPECT_FALSE(top()) << "no overlay, no alert";
        root->popToRootViewControllerAnimated(false);
        Application::shared().rotateTo(InterfaceOrientation::Portrait);
    }
}

// The hidden list is deliberately stored out of sort order.
TEST_F(LaunchPageTest, TilesComeSortedFromTheStoredRecordsWithoutTheProvider) {
    Value zoo = app("Zoo", "z"), apple = app("apple", "a"), mail = app("Mail", "com.apple.mobilemail");
    Value phone = app("Phone", "com.apple.phone");
    Array hidden{zoo, apple, mail, phone};
    store("HiddenApplications", Value(hidden));
    std::size_t before = darwinMark();
    open();
    // Unlike the hide page, opening posts no Darwin notification, because tiles come from the
    // stored list.
    EXPECT_TRUE(darwinSince(before).empty()) << "the catalogue is not asked for";
    EXPECT_FALSE(page->noHiddenAppsLabel());
    auto tiles = tilesIn(*page->appScrollView());
    std::vector<std::string> names;
    for (auto* t : tiles) names.push_back(nameOf(*t));
    // Tiles are sorted by character code, so capitals come before "apple".
    EXPECT_EQ(names, (std::vector<std::string>{"Mail", "Phone", "Zoo", "apple"}));
    EXPECT_EQ(stored("HiddenApplications"), Value(hidden)) << "the stored list keeps its order";
    for (auto* t : tiles) {
        EXPECT_TRUE(t->IsLaunchHiddenAppsController());
        EXPECT_EQ(t->alpha(), 1.0) << "launch tiles are not faded";
    }
    // No warning badge on the launch page: the icon button and the name only.
    EXPECT_EQ(tiles[1]->subviews().size(), 2u);
}

TEST_F(LaunchPageTest, GridIsTheHidePagesInBothOrientations) {
    struct Case {
        int records;
        InterfaceOrientation orientation;
        double contentHeight;
        Rect lastTile;
    };
    // The launch page uses the hide page's geometry: five tiles per portrait row, seven per
    // landscape row, and a second row starting at y 110.
    const Case cases[] = {
        {1, InterfaceOrientation::Portrait, 10 + 165, {10, 10, 72, 92}},
        {5, InterfaceOrientation::Portrait, 110 + 80, {10 + 4 * 93, 10, 72, 92}},
        {6, InterfaceOrientation::Portrait, 110 + 165, {10, 110, 72, 92}},
        {7, InterfaceOrientation::LandscapeLeft, 110 + 325, {10 + 6 * 105, 10, 72, 92}},
        {8, InterfaceOrientation::LandscapeRight, 110 + 425, {10, 110, 72, 92}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.records) + " records");
        Application::shared().rotateTo(c.orientation);
        store("HiddenApplications", Value(apps(c.records)));
        open();
        auto& scroll = *page->appScrollView();
        EXPECT_EQ(scroll.frame(), (Rect{0, 0, 768, 1024}));
        EXPECT_EQ(scroll.contentSize(), (Size{768, c.contentHeight}));
        EXPECT_FALSE(scroll.showsVerticalScrollIndicator());
        auto tiles = tilesIn(scroll);
        ASSERT_EQ(tiles.size(), static_cast<std::size_t>(c.records));
        EXPECT_EQ(tiles.front()->frame(), (Rect{10, 10, 72, 92}));
        EXPECT_EQ(tiles.back()->frame(), c.lastTile);
        // The last tile's tag equals the record count, because tags count from 1.
        EXPECT_EQ(tiles.back()->tag(), c.records);
        root->popToRootViewControllerAnimated(false);
        Application::shared().rotateTo(InterfaceOrientation::Portrait);
    }
}

TEST_F(LaunchPageTest, EveryTapStoresTheIdentifierBeforeTheCompanionHearsOfIt) {
    store("HiddenApplications", Value(Array{app("Notes", "com.apple.mobilenotes")}));
    std::vector<std::string> seenByCompanion;
    DarwinNotifyCenter::shared().addObserver(this, "zelt.corvanepro.launch.hidden.app", [&] {
        seenByCompanion.push_back(stored("LaunchThenDeleteAppID").description());
        // The companion deletes the key once it has launched the application.
        PreferenceStore::removeObjectForMyKey(std::string("LaunchThenDeleteAppID"));
    });
    // An earlier identifier is already stored, so each tap must overwrite it before posting.
    store("LaunchThenDeleteAppID", Value("com.example.earlier"));
    open();
    std::size_t before = darwinMark();
    // From here on, posts are recorded together with the preference values at the moment of
    // posting.
    watchPosts();
    for (int i = 0; i < 2; ++i) {
        tap("Notes");
        // The run loop is drained after each tap, so the companion handles one post before the
        // next tap.
        RunLoop::main().runUntilIdle();
    }
    // At the moment of each post, not only when the companion hears it later.
    ASSERT_EQ(posts.size(), 2u);
    for (const auto& post : posts) {
        EXPECT_EQ(post.name, "zelt.corvanepro.launch.hidden.app");
        EXPECT_EQ(post["LaunchThenDeleteAppID"], Value("com.apple.mobilenotes"));
    }
    // The observer is removed before the page and fixture are torn down, so a later post cannot
    // reach the captured vector.
    DarwinNotifyCenter::shared().removeObserver(this);
    EXPECT_EQ(darwinSince(before),
              (std::vector<std::string>{"zelt.corvanepro.launch.hidden.app", "zelt.corvanepro.launch.hidden.app"}));
    EXPECT_EQ(seenByCompanion, (std::vector<std::string>{"com.apple.mobilenotes", "com.apple.mobilenotes"}));
    EXPECT_FALSE(top());
    // A launch tap neither closes nor replaces the page.
    EXPECT_EQ(root->topViewController(), page) << "the page stays as it is";
}

TEST_F(LaunchPageTest, ARecordWithoutAnIdentifierLaunchesNothing) {
    // BundleID here is a number, not a string.
    Value nameless = Value(Dictionary{{"AppName", "Nameless"}, {"BundleID", Value(12)}});
    store("HiddenApplications", Value(Array{nameless}));
    open();
    std::size_t before = darwinMark();
    tap("Nameless");
    EXPECT_TRUE(darwinSince(before).empty());
    // Nothing is posted, and the launch key is never written.
    EXPECT_TRUE(stored("LaunchThenDeleteAppID").isAbsent());
}

TEST_F(LaunchPageTest, TheListIsReadOnceAndClosingReleasesThePageWithItsTiles) {
    store("HiddenApplications", Value(Array{app("Notes", "com.apple.mobilenotes")}));
    open();
    // Emptying the stored list after opening does not change the grid already built.
    store("HiddenApplications", Value(Array{}));
    EXPECT_EQ(tilesIn(*page->appScrollView()).size(), 1u) << "changes show the next time the page opens";

    auto& center = NotificationCenter::defaultCenter();
    // The one observer is the single tile's, because this fixture adds none of its own.
    EXPECT_EQ(center.observerCount("ReloadAppHiddenOrNot"), 1u);
    std::weak_ptr<CorvaneShowAndLaunchHiddenApps> weak = page;
    page.reset();
    Application::shared().rotateTo(InterfaceOrientation::LandscapeLeft);
    EXPECT_EQ(root->viewControllers().size(), 1u);
    EXPECT_TRUE(weak.expired()) << "the tiles let go of the page";
    // Closing removes the tile's observer too.
    EXPECT_EQ(center.observerCount("ReloadAppHiddenOrNot"), 0u);
}

TEST_F(LaunchPageTest, LeavingTheSettingsAppClosesThePage) {
    store("HiddenApplications", Value(Array{app("Notes", "com.apple.mobilenotes")}));
    open();
    std::weak_ptr<CorvaneShowAndLaunchHiddenApps> weak = page;
    // Only the app's references remain, so expiry shows that the page was freed once it closed.
    page.reset();
    Application::shared().resignActive();
    Application::shared().becomeActive();
    EXPECT_EQ(root->viewControllers().size(), 1u);
    EXPECT_TRUE(weak.expired());
}

TEST_F(LaunchPageTest, WallpaperLiesBehindTheTiles) {
    installWallpaper();
    open();
    const auto& views = page->view()->subviews();
    // The label is there even though this test stores no hidden list.
    ASSERT_GE(views.size(), 3u) << "wallpaper, scroll view, label";
    auto* wallpaper = dynamic_cast<ImageView*>(views[0].get());
    ASSERT_TRUE(wallpaper);
    EXPECT_EQ(wallpaper->frame(), (Rect{0, 0, 768, 1024}));
    EXPECT_EQ(views[1], page->appScrollView());
    // The z-order is wallpaper, then grid, then the label on top.
    EXPECT_EQ(views[2], page->noHiddenAppsLabel());
}

} // namespace

TEST_F(LaunchPageTest, ATapWhoseIdentifierTheFileRefusesIsToldAndLaunchesNothing) {
    store("HiddenApplications", Value(Array{app("Notes", "com.apple.mobilenotes")}));
    open();
    // The file is damaged after the page opens, so only the identifier write on tap is refused.
    const std::string bytes = damagePreferences();
    const std::size_t before = darwinMark();
    tap("Notes");
    expectSaveError(bytes);
    EXPECT_TRUE(darwinSince(before).empty()) << "the companion would launch what the file names";
    // A refused tap leaves the page on top.
    EXPECT_EQ(root->topViewController(), page);
}
