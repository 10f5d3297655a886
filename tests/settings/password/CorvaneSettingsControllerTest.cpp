// The "Other Settings" page: four switches by identifier, each one boolean of the
// preference file, delayed locking switched off told to the companion first.

#include "platform/preferences/ControllerRegistry.h"
#include "settings/password/CorvaneSettingsController.h"
#include "settings/root/SettingsFixture.h"
#include "settings/store/NotificationNames.h"

namespace corvane::testing {
namespace {

using platform::Automation;
using platform::Dictionary;
using platform::Value;

// Fixture for the Other Settings page; `page` holds the most recently pushed page, so `shows`
// always reads from whichever copy `push` made last.
class CorvaneSettingsControllerTest : public SettingsTest {
protected:
    // Builds the page by its registered class name rather than by constructor, sizes it to the
    // root content size, and pushes it animated. The cast yields null if the registry returns
    // another type, which the expectation reports.
    std::shared_ptr<CorvaneSettingsController> push() {
        page = std::dynamic_pointer_cast<CorvaneSettingsController>(
            platform::ControllerRegistry::create("CorvaneSettingsController"));
        EXPECT_TRUE(page) << "the home page's link row makes it by class name";
        page->initForContentSize(platform::RootController::contentSize());
        root->pushViewController(page, true);
        return page;
    }
    // Returns false both when the switch is off and when no row or cell exists for the identifier.
    // The missing case also records a failure naming the identifier, so a false result alone never
    // hides a lost row.
    bool shows(const std::string& id) {
        auto spec = page->specifierForID(id);
        auto cell = spec ? page->cellForSpecifier(*spec) : nullptr;
        EXPECT_TRUE(cell) << id;
        return cell && cell->isOn();
    }
    std::shared_ptr<CorvaneSettingsController> page;
};

// The row identifier and the stored key differ only for EnterButton, whose key is NoEnterButton.
// "Other" is there so that comparing the whole file shows each flip touches one key and leaves
// unrelated entries in place.
TEST_F(CorvaneSettingsControllerTest, EachSwitchShowsAndStoresItsKeyInTheSameSense) {
    writePreferences({{"DelayLock", false}, {"NoEnterButton", true}, {"LaunchButton", false}, {"LockAllFolder", true},
                      {"Other", "kept"}});
    push();
    EXPECT_EQ(page->navigationItem().title, "Other Settings");
    struct Case {
        const char* id;
        const char* key;
    };
    const Case cases[] = {{"DelayLock", "DelayLock"}, {"EnterButton", "NoEnterButton"}, {"LaunchButton", "LaunchButton"},
                          {"LockAllFolder", "LockAllFolder"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // All four keys are present in the file, so the default of true passed here never decides
        // `before`.
        bool before = PreferenceStore::getObjectWithKey(std::string(c.key), true).truthValue();
        EXPECT_EQ(shows(c.id), before);
        Dictionary expected = preferences();
        expected[c.key] = Value(!before);
        // Each switch is set to the opposite of its stored value. DelayLock therefore goes from
        // false to true, which is why the delay count stays zero at the end.
        ASSERT_TRUE(Automation::setSwitch(c.id, !before));
        EXPECT_EQ(preferences(), expected) << "one key, a boolean";
    }
    EXPECT_EQ(darwinCount(kTurnOffDelay), 0u) << "switching delayed locking on posts nothing";
}

// `watchPosts` starts after `push`, so only the switch change is captured. The payload still
// reading true proves the post is sent before the file is written.
TEST_F(CorvaneSettingsControllerTest, SwitchingDelayedLockingOffIsPostedBeforeItIsWritten) {
    writePreferences({{"DelayLock", true}});
    push();
    watchPosts();
    ASSERT_TRUE(Automation::setSwitch("DelayLock", false));
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].name, "zelt.corvanepro.turn.off.delay");
    EXPECT_EQ(posts[0]["DelayLock"], Value(true)) << "the companion hears of it while the file still says on";
    EXPECT_EQ(preferences()["DelayLock"], Value(false));

    ASSERT_TRUE(Automation::setSwitch("DelayLock", true));
    EXPECT_EQ(posts.size(), 1u) << "switching it on posts nothing";
    EXPECT_EQ(preferences()["DelayLock"], Value(true));
}

// LockWiggle is stored as true, yet a row with that identifier reads the string "0" and writing to
// it changes nothing. Only the page's own identifiers are handled.
TEST_F(CorvaneSettingsControllerTest, RowsOfOtherIdentifiersReadOffAndStoreNothing) {
    writePreferences({{"LockWiggle", true}});
    push();
    auto stray = platform::Specifier::make("Stray", platform::CellType::Switch);
    stray->setIdentifier("LockWiggle");
    EXPECT_EQ(page->getSettingsStatus(*stray), Value("0"));
    Dictionary before = preferences();
    page->willSetSettings(Value(false), *stray);
    EXPECT_EQ(preferences(), before);
}

// The file is cut off mid-dictionary, so saving fails with an alert and the bytes stay exactly as
// written. LockAllFolder is absent from them, so after Dismiss the switch reads off, not the on
// that was just set.
TEST_F(CorvaneSettingsControllerTest, ADamagedFileGivesASaveErrorAndTheRowShowsWhatIsStored) {
    const std::string bytes = "<plist><dict><key>DelayLock</key><true/>";
    device.writeHostFile(kPreferencePath, bytes);
    push();
    ASSERT_TRUE(Automation::setSwitch("LockAllFolder", true));
    ASSERT_TRUE(topAlert());
    EXPECT_EQ(topAlert()->title(), "Save Error!");
    EXPECT_EQ(topAlert()->message(), "Your settings could not be saved.");
    EXPECT_EQ(device.readHostFile(kPreferencePath), bytes);
    Automation::pressButton("Dismiss");
    EXPECT_FALSE(shows("LockAllFolder"));
}

// Both pushed copies are popped, and the ListController beneath stops the unwinding.
TEST_F(CorvaneSettingsControllerTest, PopAllControllersClosesOnlyThesePagesOnTop) {
    auto other = std::make_shared<platform::ListController>();
    root->pushViewController(other, false);
    push();
    push();
    CorvaneSettingsController::popAllControllers();
    EXPECT_EQ(root->topViewController(), other);
}

} // namespace
} // namespace corvane::testing
