// The locked-applications list: its rows from the lock entries, the custom
// badge from each application's first entry, unlocking by deleting a row (with
// "LockAllFolder" off and on), closing with the last row, and closing from the
// root page.

#include "settings/locked/LockedFixture.h"

#include "settings/locked/AppCell.h"
#include "settings/locked/CorvaneCustomLockedSetupController.h"

namespace corvane::testing {
namespace {

using namespace platform;

// Each test writes its own lock entries over the catalogue written in SetUp and opens the list as
// a modal page. The page pointer is kept in the fixture so the row helpers can reach its table.
class LockedListTest : public LockedPagesTest {
protected:
    // Seven records: Notes with the icon file written just before, four more applications, and a
    // Games folder whose third member has no record. The last is a second Notes record under
    // another identifier. Nothing is locked yet.
    void SetUp() override {
        PreferenceStore::writeDictToSave(Dictionary{{"UniversalPassword", "1234"}});
        writeIcon("/var/mobile/Library/Tesselo/Icons/notes.png");
        writeCatalogue({appRecord("Notes", "com.apple.mobilenotes", "/var/mobile/Library/Tesselo/Icons/notes.png"),
                        appRecord("Mail", "com.apple.mobilemail"), appRecord("Photos", "com.apple.mobileslideshow"),
                        appRecord("Chess", "com.zelt.chess"), appRecord("Game Center", "com.apple.gamecenter"),
                        folderRecord("Games", "Games", {"com.zelt.chess", "com.apple.gamecenter", "com.zelt.poker"}),
                        appRecord("Notes", "com.apple.mobilenotes.copy")});
    }
    // Identifiers and LockAllFolder are written in one call, so each call also sets LockAllFolder
    // again, to false unless asked.
    void lock(const Array& entries, bool lockAllFolder = false) {
        PreferenceStore::writeDictToSave(Dictionary{{"Identifiers", Value(entries)}, {"LockAllFolder", lockAllFolder}});
    }
    std::shared_ptr<CorvaneCustomLockedSetupController> open() {
        page = present<CorvaneCustomLockedSetupController>("CorvaneLockedSetupController", "CorvaneCustomLockedSetupController");
        return page;
    }
    // Only the first section is read; a table with no sections gives an empty list.
    std::vector<std::string> rows() {
        auto all = rowTexts(*page->appTable());
        return all.empty() ? std::vector<std::string>{} : all[0];
    }
    std::shared_ptr<AppCell> cell(int row) {
        return std::dynamic_pointer_cast<AppCell>(page->appTable()->cellForRowAtIndexPath({0, row}));
    }
    void unlockRow(const std::string& name) {
        ASSERT_TRUE(Automation::deleteTableRow(name)) << Automation::lastError();
    }
    // Each entry becomes its identifier, a slash and its password, in stored order. Both fields
    // are dereferenced unchecked, so every entry read here must carry them.
    std::vector<std::string> storedIDs() {
        std::vector<std::string> ids;
        for (const auto& e : dictionariesOf(stored("Identifiers"))) ids.push_back(*stringField(e, kBundleID) + "/" + *stringField(e, kPassword));
        return ids;
    }
    // An absent or non-array TempAppCheck gives an empty list; each element is taken by its
    // description text.
    std::vector<std::string> tempAppCheck() {
        std::vector<std::string> ids;
        Value changed = stored("TempAppCheck");
        if (const Array* list = changed.asArray())
            for (const auto& v : *list) ids.push_back(v.description());
        return ids;
    }

    std::shared_ptr<CorvaneCustomLockedSetupController> page;
};

// Six entries give four rows. The identifier the catalogue lacks and the "junk" value give none,
// while the two Notes entries give two rows.
TEST_F(LockedListTest, RowsComeFromTheLockEntriesWithTheFirstEntryDecidingTheCustomBadge) {
    lock({lockEntry("com.apple.mobileslideshow", "1234"), lockEntry("com.apple.mobilenotes", "77"),
          lockEntry("com.apple.mobilenotes", "1234"), lockEntry("com.gone.app", "1234"), lockEntry("Games", "1234", true),
          Value("junk")});
    ASSERT_TRUE(open());
    EXPECT_TRUE(presented("CorvaneLockedSetupController"));
    EXPECT_EQ(page->navigationItem().title, "All Locked Applications");
    ASSERT_TRUE(page->navigationItem().leftBarButtonItem);
    EXPECT_EQ(page->navigationItem().leftBarButtonItem->title, "Done");
    EXPECT_TRUE(page->appTable()->isEditing());
    EXPECT_EQ(page->appTable()->style(), TableViewStyle::Plain);
    // Sorted by name; Notes is locked twice, so it has two rows; an application
    // the catalogue does not know has none.
    EXPECT_EQ(rows(), (std::vector<std::string>{"Games", "Notes", "Notes", "Photos"}));
    struct Expect {
        int row;
        const char* id;
        bool custom;
        bool icon;
    };
    // Notes is custom because its first entry holds 77, not the universal 1234, though its second
    // holds 1234. Only Notes has an icon, since only its record names an icon file that exists.
    // The second Notes row is not checked.
    for (const Expect& e : {Expect{0, "Games", false, false}, Expect{1, "com.apple.mobilenotes", true, true},
                            Expect{3, "com.apple.mobileslideshow", false, false}}) {
        auto c = cell(e.row);
        ASSERT_TRUE(c);
        EXPECT_EQ(c->appID().value_or(""), e.id);
        EXPECT_TRUE(c->IsLocked());
        EXPECT_EQ(c->IsCustom(), e.custom) << e.id;
        EXPECT_FALSE(c->IsWarning());
        EXPECT_EQ(c->appIcon() != nullptr, e.icon);
        EXPECT_EQ(c->selectionStyle(), TableViewCellSelectionStyle::None);
        EXPECT_EQ(c->editingStyle(), TableViewCellEditingStyle::Delete);
    }
}

TEST_F(LockedListTest, WithNothingLockedOrNoCatalogueTheListIsEmptyUntilDone) {
    // The first pass has no entries at all. The second locks Mail but deletes the catalogue, so
    // the one entry has no record to show. Either way the page stays presented with no rows until
    // Done.
    for (bool catalogue : {true, false}) {
        if (!catalogue) {
            lock({lockEntry("com.apple.mobilemail", "1234")});
            std::filesystem::remove(device.host(kCataloguePath));
        }
        ASSERT_TRUE(open());
        EXPECT_TRUE(rows().empty());
        EXPECT_TRUE(presented("CorvaneLockedSetupController"));
        ASSERT_TRUE(Automation::tapBarButton("Done"));
        EXPECT_FALSE(root->presentedViewController());
    }
}

TEST_F(LockedListTest, UnlockingTheOnlyRowWritesPostsAndCloses) {
    lock({lockEntry("com.apple.mobilemail", "1234")});
    ASSERT_TRUE(open());
    std::size_t before = DarwinNotifyCenter::shared().history().size();
    std::string title;
    // The delete button's title is read back through the pointer; for this list it is "Unlock".
    ASSERT_TRUE(Automation::deleteTableRow("Mail", &title));
    EXPECT_EQ(title, "Unlock");
    EXPECT_TRUE(storedIDs().empty());
    // The last unlock leaves an empty Identifiers array in the file rather than dropping the key.
    EXPECT_EQ(stored("Identifiers"), Value(Array{}));
    EXPECT_EQ(tempAppCheck(), (std::vector<std::string>{"com.apple.mobilemail"}));
    EXPECT_EQ(stored("TempUnlock"), Value(true));
    // Exactly these two names, in this order, are posted by one unlock.
    EXPECT_EQ(darwinSince(before), (std::vector<std::string>{"zelt.corvanepro.reload.locked.icons", "zelt.cvp.reload.photo.camera"}));
    EXPECT_FALSE(root->presentedViewController()) << "the page closes with its last row";
}

TEST_F(LockedListTest, AnUnlockTheFileRefusesIsToldAndKeepsTheRows) {
    lock({lockEntry("com.apple.mobilemail", "1234"), lockEntry("com.apple.mobileslideshow", "1234")});
    ASSERT_TRUE(open());
    const std::vector<std::string> before = rows();
    const std::string bytes = damagePreferences();
    const std::size_t mark = DarwinNotifyCenter::shared().history().size();
    unlockRow("Mail");
    expectSaveError(bytes);
    EXPECT_TRUE(darwinSince(mark).empty());
    EXPECT_EQ(rows(), before) << "the rows stay as the file has them";
    // The in-memory list still holds both entries to match the unchanged rows; with no name posted
    // and the page still up, a refused write leaves everything as it was.
    EXPECT_EQ(page->identifiersArray().size(), 2u);
    EXPECT_TRUE(root->presentedViewController());
}

TEST_F(LockedListTest, UnlockingAFolderFollowsLockAllFolder) {
    // Chess is locked twice, poker has no catalogue record and so no row, and Games is the folder
    // holding them.
    const Array entries{lockEntry("Games", "1234", true), lockEntry("com.zelt.chess", "1234"), lockEntry("com.zelt.poker", "1234"),
                        lockEntry("com.apple.mobilemail", "1234"), lockEntry("com.zelt.chess", "55")};
    struct Case {
        bool lockAllFolder;
        std::vector<std::string> rowsLeft, idsLeft, changed;
    };
    const Case cases[] = {
        // Off: only the folder's own entry goes; its members stay locked with their rows.
        {false, {"Chess", "Chess", "Mail"}, {"com.zelt.chess/1234", "com.zelt.poker/1234", "com.apple.mobilemail/1234", "com.zelt.chess/55"},
         {"Games"}},
        // On: every entry of every member goes; members with a row (Chess) are
        // passed on, a member without one (poker) only loses its entries.
        {true, {"Mail"}, {"com.apple.mobilemail/1234"}, {"Games", "com.zelt.chess"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lockAllFolder ? "LockAllFolder on" : "LockAllFolder off");
        // Each pass writes the full entry list again, so the second pass starts from the same
        // state as the first.
        lock(entries, c.lockAllFolder);
        ASSERT_TRUE(open());
        // Five entries make four rows: Chess twice, the folder and Mail; poker gives none.
        ASSERT_EQ(rows(), (std::vector<std::string>{"Chess", "Chess", "Games", "Mail"}));
        unlockRow("Games");
        EXPECT_EQ(rows(), c.rowsLeft);
        EXPECT_EQ(storedIDs(), c.idsLeft);
        // With LockAllFolder on, chess is passed on once although both of its entries and rows go.
        // In the twice-locked Mail test below, by contrast, the identifier is listed twice.
        EXPECT_EQ(tempAppCheck(), c.changed);
        EXPECT_TRUE(presented("CorvaneLockedSetupController"));
        // Rows remain, so the page stays open and is dismissed by hand before the next pass
        // presents it again.
        root->dismissViewControllerAnimated(false);
    }
}

TEST_F(LockedListTest, AnApplicationLockedTwiceLosesBothRowsAndEntries) {
    lock({lockEntry("com.apple.mobilemail", "1234"), lockEntry("com.apple.mobilemail", "99"), lockEntry("com.apple.mobileslideshow", "1234")});
    ASSERT_TRUE(open());
    ASSERT_EQ(rows(), (std::vector<std::string>{"Mail", "Mail", "Photos"}));
    // One delete removes both Mail rows and both Mail entries, whatever their passwords;
    // lockedApps then holds only Photos.
    unlockRow("Mail");
    EXPECT_EQ(rows(), (std::vector<std::string>{"Photos"}));
    EXPECT_EQ(page->lockedApps().size(), 1u);
    EXPECT_EQ(storedIDs(), (std::vector<std::string>{"com.apple.mobileslideshow/1234"}));
    EXPECT_EQ(tempAppCheck(), (std::vector<std::string>{"com.apple.mobilemail", "com.apple.mobilemail"}));
}

TEST_F(LockedListTest, OnlyADeletionOfARowThatIsThereUnlocks) {
    lock({lockEntry("com.apple.mobilemail", "1234")});
    ASSERT_TRUE(open());
    std::size_t before = DarwinNotifyCenter::shared().history().size();
    // These call the data-source method directly: an Insert on the one row, a Delete past the end
    // and a Delete at row -1. None of them unlocks, writes or posts.
    page->commitEditingStyle(*page->appTable(), TableViewCellEditingStyle::Insert, {0, 0});
    page->commitEditingStyle(*page->appTable(), TableViewCellEditingStyle::Delete, {0, 1});
    page->commitEditingStyle(*page->appTable(), TableViewCellEditingStyle::Delete, {0, -1});
    EXPECT_EQ(rows(), (std::vector<std::string>{"Mail"}));
    EXPECT_EQ(storedIDs(), (std::vector<std::string>{"com.apple.mobilemail/1234"}));
    EXPECT_TRUE(darwinSince(before).empty());
    EXPECT_TRUE(presented("CorvaneLockedSetupController"));
}

TEST_F(LockedListTest, TheRootPageClosesTheList) {
    lock({lockEntry("com.apple.mobilemail", "1234")});
    ASSERT_TRUE(open());
    // The app delegate's pop dismisses the presented list.
    CorvaneProSettingsAppDelegate::popAllControllers();
    EXPECT_FALSE(root->presentedViewController());
    // Other modal hosts are not the list's to close.
    auto other = std::dynamic_pointer_cast<SetupController>(ControllerRegistry::create("CorvaneSetupController"));
    ASSERT_TRUE(other);
    root->presentViewController(other, false);
    CorvaneCustomLockedSetupController::popAllControllers();
    EXPECT_EQ(root->presentedViewController(), other);
}

} // namespace
} // namespace corvane::testing
