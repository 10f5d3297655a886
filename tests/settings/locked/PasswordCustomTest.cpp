// The custom passwords page: the entry prompt, loading the groups (reversed on
// the first load), "Add New Password" and its checks, moves between groups with
// the target rules, saving only what was moved with the rebuilt
// "CustomPasswords", the prompts that close with the Settings app, and the
// catalogue read once per operation.

#include "settings/locked/LockedFixture.h"

#include "settings/locked/CorvanePasswordCustom.h"

#include <functional>
#include <sys/inotify.h>
#include <unistd.h>

namespace corvane::testing {
namespace {

using namespace platform;

// Opens the custom passwords page as a modal pane over a fixed catalogue, with the universal
// password "1234" and ShowNumbers on. Tests first write lock entries and the optional
// "CustomPasswords" list, then open the page and pass the prompt. The 0.1-second waits follow the
// page's timed steps: the prompt, then each HUD.
class PasswordCustomTest : public LockedPagesTest {
protected:
    // The fifth record has an identifier but no name, so the load cannot show it.
    void SetUp() override {
        writeCatalogue({appRecord("Notes", "com.apple.mobilenotes"), appRecord("Mail", "com.apple.mobilemail"),
                        appRecord("Photos", "com.apple.mobileslideshow"), appRecord("Safari", "com.apple.mobilesafari"),
                        Value(Dictionary{{"BundleID", "com.noname"}})});
        PreferenceStore::writeDictToSave(Dictionary{{"UniversalPassword", "1234"}, {"ShowNumbers", true}});
    }
    // With nullopt the CustomPasswords key is not written at all. Otherwise the list is written as
    // strings in the given order, so {{"1234", "77"}} writes 1234 then 77.
    void storeLocks(const Array& entries, std::optional<std::vector<std::string>> customPasswords) {
        Dictionary values{{"Identifiers", Value(entries)}};
        if (customPasswords) {
            Array list;
            for (const auto& p : *customPasswords) list.push_back(Value(p));
            values["CustomPasswords"] = Value(list);
        }
        PreferenceStore::writeDictToSave(values);
    }
    // The host is made by class name and the page is placed inside it; the pointer is kept in the
    // fixture for the group helpers.
    std::shared_ptr<CorvanePasswordCustom> open() {
        page = present<CorvanePasswordCustom>("CorvaneCustomPassController", "CorvanePasswordCustom");
        return page;
    }
    // Opens the page and passes the entry prompt with the universal password.
    void openAndEnter() {
        ASSERT_TRUE(open());
        // The prompt appears only 0.1 seconds after opening. After Enter, the loading HUD shows at
        // 0.1 and is gone by 0.2, so the final wait leaves the groups loaded.
        Automation::wait(0.1);
        ASSERT_TRUE(Automation::typeText("1234"));
        ASSERT_TRUE(Automation::pressButton("Enter"));
        Automation::wait(0.2);
    }
    // Headers with the rows under them, "+" for the first section.
    std::vector<std::string> groups() {
        std::vector<std::string> out;
        auto& table = *page->homeTable();
        auto texts = rowTexts(table);
        for (int s = 0; s < table.numberOfSections(); ++s) {
            // Section 0 is the add row. Every other section must have a header title, which is
            // dereferenced unchecked. A group 1234 holding Mail and Notes reads "1234: Mail
            // Notes", and an empty one reads "55:".
            std::string line = s == 0 ? "+" : *table.headerTitle(s) + ":";
            for (const auto& t : texts[static_cast<std::size_t>(s)]) line += " " + t;
            out.push_back(line);
        }
        return out;
    }
    // An absent or non-array value gives an empty list.
    std::vector<std::string> strings(const char* key) {
        std::vector<std::string> out;
        Value value = stored(key);
        if (const Array* list = value.asArray())
            for (const auto& v : *list) out.push_back(v.description());
        return out;
    }
    // Both fields are dereferenced unchecked, so this is only called when every stored entry is a
    // dictionary with string identifier and password.
    std::vector<std::string> passwordsOf() {
        std::vector<std::string> out;
        for (const auto& e : dictionariesOf(stored("Identifiers"))) out.push_back(*stringField(e, kBundleID) + "/" + *stringField(e, kPassword));
        return out;
    }
    // Each step is an assertion that ends only this helper on failure, so callers check the prompt
    // or alert that follows.
    void createPassword(const std::string& text) {
        ASSERT_TRUE(Automation::tapTableRow("Add New Password")) << Automation::lastError();
        ASSERT_TRUE(Automation::typeText(text));
        ASSERT_TRUE(Automation::pressButton("Create"));
    }

    std::shared_ptr<CorvanePasswordCustom> page;
};

TEST_F(PasswordCustomTest, OnlyTheUniversalPasswordOpensThePage) {
    storeLocks({lockEntry("com.apple.mobilemail", "1234"), lockEntry("com.apple.mobilenotes", "77")}, {{"1234", "77"}});
    ASSERT_TRUE(open());
    EXPECT_EQ(page->navigationItem().title, "Custom Passwords");
    EXPECT_EQ(page->navigationItem().leftBarButtonItem->title, "Close");
    EXPECT_EQ(page->navigationItem().rightBarButtonItem->title, "Save");
    EXPECT_EQ(groups(), (std::vector<std::string>{"+ Add New Password"}));
    // Right after opening, no prompt is up yet; it comes after the 0.1-second wait.
    EXPECT_FALSE(topAlert());
    Automation::wait(0.1);
    auto prompt = topAlert();
    ASSERT_TRUE(prompt);
    EXPECT_EQ(prompt->title(), "Enter Your Password");
    EXPECT_EQ(prompt->message(), "Please enter your password to continue.");
    // The prompt is told apart by its tag, 98; the New Password prompt carries another.
    EXPECT_EQ(prompt->tag(), 98);
    EXPECT_EQ(prompt->buttonTitles(), (std::vector<std::string>{"Enter", "Cancel"}));
    EXPECT_EQ(prompt->textFieldAtIndex(0)->placeholder(), "Enter Password");
    EXPECT_TRUE(prompt->textFieldAtIndex(0)->isSecureTextEntry());
    EXPECT_EQ(prompt->textFieldAtIndex(0)->keyboardType(), KeyboardType::NumberPad);

    // A custom password is refused like any wrong text: the prompt again, no message.
    for (const char* wrong : {"77", "12345", ""}) {
        ASSERT_TRUE(Automation::typeText(wrong));
        ASSERT_TRUE(Automation::pressButton("Enter"));
        ASSERT_TRUE(topAlert());
        EXPECT_EQ(topAlert()->title(), "Enter Your Password");
        // Each wrong entry replaces the prompt rather than stacking another, so exactly one stays
        // up.
        EXPECT_EQ(Application::shared().prompts().size(), 1u);
    }
    ASSERT_TRUE(Automation::typeText("1234"));
    ASSERT_TRUE(Automation::pressButton("Enter"));
    // The HUD is not shown at once: it appears after 0.1 seconds at 240 by 160, and is gone after
    // another 0.1.
    EXPECT_FALSE(page->loadingHud());
    Automation::wait(0.1);
    ASSERT_TRUE(page->loadingHud());
    EXPECT_EQ(page->loadingHud()->text(), "Loading Locked Applications...");
    EXPECT_EQ(page->loadingHud()->frame().size(), (Size{240, 160}));
    Automation::wait(0.1);
    EXPECT_FALSE(page->loadingHud());
    // The first load shows the stored list reversed: the universal password last.
    EXPECT_EQ(groups(), (std::vector<std::string>{"+ Add New Password", "77: Notes", "1234: Mail"}));
}

TEST_F(PasswordCustomTest, CancelOrTheSettingsAppLeavingClosesThePage) {
    storeLocks({lockEntry("com.apple.mobilemail", "1234")}, std::nullopt);
    ASSERT_TRUE(open());
    Automation::wait(0.1);
    // Cancel on the entry prompt dismisses the whole host, not just the prompt.
    ASSERT_TRUE(Automation::pressButton("Cancel"));
    EXPECT_FALSE(root->presentedViewController());

    ASSERT_TRUE(open());
    Automation::wait(0.1);
    // Closing from the Settings app's delegate while the prompt is up removes both the page and
    // the prompt.
    CorvaneProSettingsAppDelegate::popAllControllers();
    EXPECT_FALSE(root->presentedViewController());
    EXPECT_FALSE(topAlert()) << "the prompt went with the page";
}

TEST_F(PasswordCustomTest, NoLockedApplicationsMeansNothingToGroup) {
    storeLocks({}, std::nullopt);
    openAndEnter();
    // A file without "CustomPasswords" gets the universal password's list.
    EXPECT_EQ(strings("CustomPasswords"), (std::vector<std::string>{"1234"}));
    auto alert = topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "No Locked Apps");
    EXPECT_EQ(alert->message(), "You need to lock an application first before setting any custom password(s).");
    ASSERT_TRUE(Automation::pressButton("Dismiss"));
    EXPECT_FALSE(root->presentedViewController());
}

TEST_F(PasswordCustomTest, GroupsHoldTheirApplicationsSortedOnceEachAndSkipUnknownOnes) {
    // Mail is locked twice with the same password, the nameless record and the unknown id give
    // nothing, and Notes holds a password outside the stored list.
    storeLocks({lockEntry("com.apple.mobilesafari", "1234"), lockEntry("com.apple.mobilemail", "1234"),
                lockEntry("com.apple.mobilemail", "1234"), lockEntry("com.noname", "1234"), lockEntry("com.gone", "1234"),
                lockEntry("com.apple.mobilenotes", "elsewhere")},
               {{"1234", "55"}});
    openAndEnter();
    // "elsewhere" is in no list of passwords, so Notes shows in no group.
    EXPECT_EQ(groups(), (std::vector<std::string>{"+ Add New Password", "55:", "1234: Mail Safari"}));
    // The stored list 1234, 55 shows reversed, so 55 comes first and stays empty; 1234 holds Mail
    // once, then Safari, sorted by name.
    const auto& table = *page->homeTable();
    EXPECT_EQ(table.style(), TableViewStyle::Grouped);
    EXPECT_TRUE(table.isEditing());
    // The add row can be tapped but not moved. Application rows can only be moved: they have no
    // delete or insert style and no indent.
    auto add = table.cellForRowAtIndexPath({0, 0});
    EXPECT_EQ(add->accessoryType(), TableViewCellAccessoryType::DisclosureIndicator);
    EXPECT_EQ(add->selectionStyle(), TableViewCellSelectionStyle::Blue);
    EXPECT_TRUE(add->image()) << "the plus image comes from the bundle";
    EXPECT_FALSE(add->showsReorderControl());
    auto mail = table.cellForRowAtIndexPath({2, 0});
    EXPECT_EQ(mail->selectionStyle(), TableViewCellSelectionStyle::None);
    EXPECT_TRUE(mail->showsReorderControl());
    EXPECT_EQ(mail->editingStyle(), TableViewCellEditingStyle::None);
    EXPECT_FALSE(mail->shouldIndentWhileEditing());
    // Only the last section has the footer view of 40 points.
    EXPECT_FALSE(table.footerView(0));
    EXPECT_FALSE(table.footerView(1));
    ASSERT_TRUE(table.footerView(2));
    EXPECT_EQ(table.footerView(2)->frame().size(), (Size{320, 40}));
    // The footer title is read by dereference, so section 1 has an empty title rather than none.
    EXPECT_EQ(*table.footerTitle(1), "");
}

TEST_F(PasswordCustomTest, NewPasswordsAreCheckedThenWrittenAtOnceInDisplayOrder) {
    storeLocks({lockEntry("com.apple.mobilemail", "1234"), lockEntry("com.apple.mobilenotes", "77")}, {{"1234", "77"}});
    openAndEnter();
    struct Case {
        const char* text;
        const char* message;
    };
    // Lengths 1 and 16 fail, so 2 to 15 characters are accepted. A password already in the list
    // fails, the universal one included. After each failure the stored list is unchanged.
    for (const Case& c : {Case{"1", "Your password must be between 2 and 15 characters"},
                          Case{"1234567890123456", "Your password must be between 2 and 15 characters"},
                          Case{"77", "You already created this password."}, Case{"1234", "You already created this password."}}) {
        createPassword(c.text);
        auto alert = topAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), "Password Error!");
        EXPECT_EQ(alert->message(), c.message) << c.text;
        ASSERT_TRUE(Automation::pressButton("Dismiss"));
        EXPECT_EQ(strings("CustomPasswords"), (std::vector<std::string>{"1234", "77"}));
    }
    // "Cancel" on the prompt does nothing at all.
    ASSERT_TRUE(Automation::tapTableRow("Add New Password"));
    ASSERT_TRUE(Automation::pressButton("Cancel"));
    EXPECT_TRUE(presented("CorvaneCustomPassController"));

    createPassword("555");
    // The new password is written at once, before any Save, in the order the page shows: the new
    // one first, then the first load's reversed list.
    EXPECT_EQ(strings("CustomPasswords"), (std::vector<std::string>{"555", "77", "1234"}));
    Automation::wait(0.1);
    ASSERT_TRUE(page->loadingHud());
    EXPECT_EQ(page->loadingHud()->text(), "Adding New Password...");
    Automation::wait(0.1);
    // The adding HUD was up at 0.1 seconds; at 0.2 the new group heads the list, empty.
    EXPECT_EQ(groups(), (std::vector<std::string>{"+ Add New Password", "555:", "77: Notes", "1234: Mail"}));

    // Left with "Close", the password stays and shows again; the next save drops it.
    ASSERT_TRUE(Automation::tapBarButton("Close"));
    EXPECT_FALSE(root->presentedViewController());
    openAndEnter();
    // Reopening reverses the stored 555, 77, 1234 into 1234, 77, 555.
    EXPECT_EQ(groups(), (std::vector<std::string>{"+ Add New Password", "1234: Mail", "77: Notes", "555:"}));
    ASSERT_TRUE(Automation::tapBarButton("Save"));
    Automation::wait(0.1);
    // No entry holds 555, so the save keeps only the universal password and 77.
    EXPECT_EQ(strings("CustomPasswords"), (std::vector<std::string>{"1234", "77"}));
}

TEST_F(PasswordCustomTest, MovesFollowTheTargetRulesAndStayInMemoryUntilSave) {
    storeLocks({lockEntry("com.apple.mobilemail", "1234"), lockEntry("com.apple.mobilenotes", "1234"),
                lockEntry("com.apple.mobilesafari", "77")},
               {{"1234", "77"}});
    openAndEnter();
    // 77 holds Safari and 1234 holds Mail and Notes; the target checks below move Notes, at row 1
    // of section 2.
    ASSERT_EQ(groups(), (std::vector<std::string>{"+ Add New Password", "77: Safari", "1234: Mail Notes"}));
    auto& table = *page->homeTable();
    struct Case {
        IndexPath proposed, expected;
    };
    // Into section 0, or inside its own group: the row stays where it was.
    for (const Case& c : {Case{{0, 0}, {2, 1}}, Case{{0, 1}, {2, 1}}, Case{{2, 0}, {2, 1}}, Case{{1, 0}, {1, 0}}})
        EXPECT_EQ(page->targetIndexPathForMoveFromRowAtIndexPath(table, {2, 1}, c.proposed), c.expected);
    // Automation cannot pick up the add row at all.
    EXPECT_FALSE(Automation::moveTableRow("Add New Password", {1, 0}));

    // A drop on the add section is turned back, so the groups are as before.
    ASSERT_TRUE(Automation::moveTableRow("Mail", {0, 0}));
    EXPECT_EQ(groups(), (std::vector<std::string>{"+ Add New Password", "77: Safari", "1234: Mail Notes"}));
    ASSERT_TRUE(Automation::moveTableRow("Notes", {1, 1}));
    EXPECT_EQ(groups(), (std::vector<std::string>{"+ Add New Password", "77: Safari Notes", "1234: Mail"}));
    // A place past the end of the destination group appends; a destination of
    // section 0 or a source row that is not there changes nothing.
    page->moveRowAtIndexPath(table, {2, 0}, {1, 40});
    // Row 40 of a two-row group appends Mail as its third row, leaving 1234 empty.
    EXPECT_EQ(groups(), (std::vector<std::string>{"+ Add New Password", "77: Safari Notes Mail", "1234:"}));
    page->moveRowAtIndexPath(table, {1, 0}, {0, 0});
    page->moveRowAtIndexPath(table, {1, 9}, {2, 0});
    page->moveRowAtIndexPath(table, {7, 0}, {2, 0});
    EXPECT_EQ(groups(), (std::vector<std::string>{"+ Add New Password", "77: Safari Notes Mail", "1234:"}));
    EXPECT_EQ(passwordsOf(), (std::vector<std::string>{"com.apple.mobilemail/1234", "com.apple.mobilenotes/1234",
                                                        "com.apple.mobilesafari/77"}))
        << "nothing is written before Save";

    std::size_t before = DarwinNotifyCenter::shared().history().size();
    ASSERT_TRUE(Automation::tapBarButton("Save"));
    // The saving HUD is up straight after the tap, with no wait, at 200 by 160, narrower than the
    // loading HUD.
    ASSERT_TRUE(page->savingHud());
    EXPECT_EQ(page->savingHud()->text(), "Saving Information...");
    EXPECT_EQ(page->savingHud()->frame().size(), (Size{200, 160}));
    Automation::wait(0.1);
    // Every entry now holds 77, including Safari's, which already did; no application is left
    // under 1234.
    EXPECT_EQ(passwordsOf(), (std::vector<std::string>{"com.apple.mobilemail/77", "com.apple.mobilenotes/77",
                                                        "com.apple.mobilesafari/77"}));
    // The universal password stays first though no application holds it.
    EXPECT_EQ(strings("CustomPasswords"), (std::vector<std::string>{"1234", "77"}));
    // Each save makes one Darwin post, and the page then closes by itself.
    EXPECT_EQ(darwinSince(before), (std::vector<std::string>{"zelt.corvanepro.reload.passwords"}));
    EXPECT_FALSE(root->presentedViewController());
}

TEST_F(PasswordCustomTest, SavingLeavesEntriesOfUnlistedPasswordsAndListsThemAgain) {
    storeLocks({lockEntry("com.apple.mobilemail", "1234"), lockEntry("com.apple.mobilenotes", "elsewhere"),
                lockEntry("com.apple.mobilesafari", "55")},
               {{"1234", "55", "unused"}});
    openAndEnter();
    ASSERT_TRUE(Automation::tapBarButton("Save"));
    Automation::wait(0.1);
    EXPECT_EQ(passwordsOf(), (std::vector<std::string>{"com.apple.mobilemail/1234", "com.apple.mobilenotes/elsewhere",
                                                        "com.apple.mobilesafari/55"}));
    // "unused" goes because no entry holds it, and "elsewhere" comes in because one does. After
    // 1234, the list follows the order in which the entries hold their passwords: Mail's 1234,
    // then Notes's elsewhere, then Safari's 55.
    EXPECT_EQ(strings("CustomPasswords"), (std::vector<std::string>{"1234", "elsewhere", "55"}));
}

TEST_F(PasswordCustomTest, PasswordsStoredAsNumbersAreComparedByTheirText) {
    Dictionary mail{{"BundleID", "com.apple.mobilemail"}, {"Password", std::int64_t{1234}}, {"IsFolder", false}};
    Dictionary notes{{"BundleID", "com.apple.mobilenotes"}, {"Password", std::int64_t{77}}, {"IsFolder", false}};
    // Passwords are 64-bit integers here, and the stored list mixes an integer, a string and an
    // empty array. The integer 77 still groups with the string "77", and the empty array makes no
    // group.
    PreferenceStore::writeDictToSave(Dictionary{{"Identifiers", Value(Array{Value(mail), Value(notes), Value("junk")})},
                                                {"CustomPasswords", Value(Array{Value(std::int64_t{1234}), Value("77"), Value(Array{})})}});
    openAndEnter();
    EXPECT_EQ(groups(), (std::vector<std::string>{"+ Add New Password", "77: Notes", "1234: Mail"}));
    ASSERT_TRUE(Automation::tapBarButton("Save"));
    Automation::wait(0.1);
    // The list is rewritten as two strings.
    EXPECT_EQ(strings("CustomPasswords"), (std::vector<std::string>{"1234", "77"}));
    EXPECT_EQ(stored("Identifiers"), Value(Array{Value(mail), Value(notes), Value("junk")})) << "already holding their group's password";
}

TEST_F(PasswordCustomTest, ASaveAskedForEndsEvenWhenThePageCloses) {
    storeLocks({lockEntry("com.apple.mobilemail", "1234")}, {{"1234", "9"}});
    openAndEnter();
    ASSERT_TRUE(Automation::moveTableRow("Mail", {1, 0}));
    ASSERT_TRUE(Automation::tapBarButton("Save"));
    // The page is closed and the test's own pointer dropped before the 0.1-second save runs, yet
    // the file is still written.
    CorvaneProSettingsAppDelegate::popAllControllers();
    page.reset();
    Automation::wait(0.1);
    EXPECT_EQ(passwordsOf(), (std::vector<std::string>{"com.apple.mobilemail/9"}));
    EXPECT_EQ(strings("CustomPasswords"), (std::vector<std::string>{"1234", "9"}));
}

// A password or a save the file would not take is told as "Save Error!", posts
// nothing, and leaves what the owner did on the page, open.
TEST_F(PasswordCustomTest, WhatTheFileRefusesIsToldAndKeptOnThePage) {
    struct Case {
        const char* what;
        // Each action captures the fixture by reference, so it uses the page pointer and helpers
        // as they stand in the pass it runs in.
        std::function<void()> act;
        bool pageStays;
    };
    const Case cases[] = {
        {"a new password", [&] { createPassword("555"); }, true},
        {"a save", [&] { ASSERT_TRUE(Automation::tapBarButton("Save")); Automation::wait(0.1); }, true},
        {"a save that outlives the page",
         [&] {
             ASSERT_TRUE(Automation::tapBarButton("Save"));
             CorvaneProSettingsAppDelegate::popAllControllers();
             page.reset();
             Automation::wait(0.1);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Deleting and rewriting the file each pass clears the damage the previous pass left.
        std::filesystem::remove(device.host(kPreferencePath));
        PreferenceStore::writeDictToSave(Dictionary{{"UniversalPassword", "1234"}, {"ShowNumbers", true}});
        storeLocks({lockEntry("com.apple.mobilemail", "1234")}, {{"1234", "9"}});
        openAndEnter();
        ASSERT_TRUE(Automation::moveTableRow("Mail", {1, 0}));
        const std::vector<std::string> moved = groups();
        const std::string bytes = damagePreferences();
        const std::size_t mark = DarwinNotifyCenter::shared().history().size();
        c.act();
        expectSaveError(bytes);
        // The longer wait covers any HUD or alert still due from the refused action.
        Automation::wait(0.3);
        EXPECT_FALSE(topAlert()) << "nothing follows";
        EXPECT_TRUE(darwinSince(mark).empty());
        // In the third case the page is gone, so only the alert, the bytes and the absent post are
        // checked.
        if (c.pageStays) {
            EXPECT_TRUE(presented("CorvaneCustomPassController"));
            EXPECT_EQ(groups(), moved) << "no group for a password that is not stored, and the moves kept";
            EXPECT_FALSE(page->savingHud());
            EXPECT_FALSE(page->loadingHud());
        }
        // Each pass closes whatever is open, so the next pass opens a new page.
        CorvaneProSettingsAppDelegate::popAllControllers();
        page.reset();
    }
}

TEST_F(PasswordCustomTest, KillAlertsClosesThePageOnlyForTheEntryPromptAndTheNoAppsAlert) {
    storeLocks({lockEntry("com.apple.mobilemail", "1234")}, std::nullopt);
    openAndEnter();
    ASSERT_TRUE(Automation::tapTableRow("Add New Password"));
    ASSERT_TRUE(topAlert());
    // The prompt up now carries tag 1882, not the entry prompt's 98.
    EXPECT_EQ(topAlert()->tag(), 1882);
    NotificationCenter::defaultCenter().postNotification("CorvaneKillAlerts");
    EXPECT_FALSE(topAlert());
    EXPECT_TRUE(presented("CorvaneCustomPassController")) << "a dismissed New Password prompt does nothing";

    // showLockScreen puts the entry prompt up again, and the same notification now closes the page
    // with it.
    page->showLockScreen();
    NotificationCenter::defaultCenter().postNotification("CorvaneKillAlerts");
    EXPECT_FALSE(topAlert());
    EXPECT_FALSE(root->presentedViewController());
}

// Counts the times the catalogue file is opened, as the kernel reports them.
class CatalogueOpens {
public:
    // The descriptor is non-blocking, so take() can drain the queue without waiting, and
    // close-on-exec. A failed watch, such as on a missing file, still leaves watching() true; only
    // a failed init makes it false.
    explicit CatalogueOpens(const std::string& hostPath) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd_ >= 0) inotify_add_watch(fd_, hostPath.c_str(), IN_OPEN);
    }
    ~CatalogueOpens() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool watching() const { return fd_ >= 0; }
    // The opens since the last call.
    int take() {
        int count = 0;
        // The buffer is aligned for inotify_event so the casts below read each header at a valid
        // alignment.
        alignas(inotify_event) char buffer[4096];
        // This reads until the non-blocking descriptor has nothing more, a result of 0 or -1,
        // summing opens across reads. On an invalid descriptor the first read fails and 0 comes
        // back.
        for (;;) {
            ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0) return count;
            for (char* at = buffer; at < buffer + n;) {
                auto* event = reinterpret_cast<inotify_event*>(at);
                if (event->mask & IN_OPEN) ++count;
                // Each record is a header followed by len bytes of name, and len is 0 for a watch
                // on a single file; this steps over both to the next record.
                at += sizeof(inotify_event) + event->len;
            }
        }
    }

private:
    int fd_;
};

TEST_F(PasswordCustomTest, TheCatalogueIsReadOnceForALoadAndNotAtAllForASave) {
    // Four applications, two per password, so the load looks up four records.
    storeLocks({lockEntry("com.apple.mobilemail", "1234"), lockEntry("com.apple.mobilenotes", "77"),
                lockEntry("com.apple.mobilesafari", "77"), lockEntry("com.apple.mobileslideshow", "1234")},
               {{"1234", "77"}});
    // The watch starts after SetUp wrote the catalogue, so that write is not counted.
    CatalogueOpens opens(device.host(kCataloguePath));
    ASSERT_TRUE(opens.watching());
    openAndEnter();
    EXPECT_EQ(groups(), (std::vector<std::string>{"+ Add New Password", "77: Notes Safari", "1234: Mail Photos"}));
    EXPECT_EQ(opens.take(), 1) << "four lookups, one read";

    ASSERT_TRUE(Automation::moveTableRow("Mail", {1, 0}));
    ASSERT_TRUE(Automation::tapBarButton("Save"));
    Automation::wait(0.1);
    EXPECT_EQ(passwordsOf()[0], "com.apple.mobilemail/77");
    EXPECT_EQ(opens.take(), 0) << "a save needs no record";

    // A single lookup reads the file for itself; the reverse helper keeps none.
    EXPECT_TRUE(CorvanePasswordCustom::getAppDataFromID(std::string("com.apple.mobilemail")));
    EXPECT_EQ(opens.take(), 1);
    EXPECT_FALSE(CorvanePasswordCustom::getAppDataFromID(std::nullopt));
    EXPECT_EQ(opens.take(), 0);
    EXPECT_EQ(CorvanePasswordCustom::reverseArray(std::vector<std::string>{"a", "b", "c"}),
              (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_FALSE(CorvanePasswordCustom::reverseArray(std::nullopt));

    // The first record of an identifier is the one a lookup finds; without
    // the file there is none.
    Catalogue::Lookup twice(Array{appRecord("First", "com.same"), appRecord("Second", "com.same")});
    EXPECT_EQ(*stringField(*twice.recordForBundleID("com.same"), kAppName), "First");
    std::filesystem::remove(device.host(kCataloguePath));
    EXPECT_FALSE(CorvanePasswordCustom::getAppDataFromID(std::string("com.apple.mobilemail")));
}

TEST_F(PasswordCustomTest, ASaveWithoutMovesKeepsEveryPasswordOfAnApplicationLockedTwice) {
    // Photos has its own password and is locked a second time with the
    // universal one (through its folder): it shows in both groups.
    storeLocks({lockEntry("com.apple.mobileslideshow", "5555"), lockEntry("com.apple.mobilemail", "1234"),
                lockEntry("com.apple.mobileslideshow", "1234")},
               {{"1234", "5555"}});
    openAndEnter();
    // Photos shows in both groups, one row per entry.
    ASSERT_EQ(groups(), (std::vector<std::string>{"+ Add New Password", "5555: Photos", "1234: Mail Photos"}));
    watchPosts();
    ASSERT_TRUE(Automation::tapBarButton("Save"));
    Automation::wait(0.1);
    EXPECT_EQ(passwordsOf(), (std::vector<std::string>{"com.apple.mobileslideshow/5555", "com.apple.mobilemail/1234",
                                                        "com.apple.mobileslideshow/1234"}));
    EXPECT_EQ(strings("CustomPasswords"), (std::vector<std::string>{"1234", "5555"}));
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].name, "zelt.corvanepro.reload.passwords");
    EXPECT_EQ(posts[0]["CustomPasswords"], Value(Array{"1234", "5555"})) << "written before the post";

    // Moved, the application takes its new group's password on every entry.
    openAndEnter();
    ASSERT_EQ(groups(), (std::vector<std::string>{"+ Add New Password", "5555: Photos", "1234: Mail Photos"}));
    ASSERT_TRUE(Automation::moveTableRow("Mail", {1, 0}));
    page->moveRowAtIndexPath(*page->homeTable(), {1, 1}, {2, 0}); // Photos out of 5555
    // Moving Mail into 5555 at row 0 put Photos at row 1 there. Moving that row to the head of
    // 1234 leaves two Photos rows in 1234.
    EXPECT_EQ(groups(), (std::vector<std::string>{"+ Add New Password", "5555: Mail", "1234: Photos Photos"}));
    posts.clear();
    ASSERT_TRUE(Automation::tapBarButton("Save"));
    Automation::wait(0.1);
    // Both Photos entries now hold 1234 and Mail holds 5555, with the entry order kept.
    EXPECT_EQ(passwordsOf(), (std::vector<std::string>{"com.apple.mobileslideshow/1234", "com.apple.mobilemail/5555",
                                                        "com.apple.mobileslideshow/1234"}));
    EXPECT_EQ(strings("CustomPasswords"), (std::vector<std::string>{"1234", "5555"}));
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0]["Identifiers"], stored("Identifiers")) << "the entries are written before the post";
}

TEST_F(PasswordCustomTest, AMovedApplicationTakesTheNewPasswordOnEveryEntry) {
    storeLocks({lockEntry("com.apple.mobilemail", "1234"), lockEntry("com.apple.mobilenotes", "77"),
                lockEntry("com.apple.mobilemail", "1234")},
               {{"1234", "77"}});
    openAndEnter();
    ASSERT_EQ(groups(), (std::vector<std::string>{"+ Add New Password", "77: Notes", "1234: Mail"}));
    // Mail is one row standing for two entries; moving it changes both, while their places in the
    // list stay.
    ASSERT_TRUE(Automation::moveTableRow("Mail", {1, 0}));
    ASSERT_TRUE(Automation::tapBarButton("Save"));
    Automation::wait(0.1);
    EXPECT_EQ(passwordsOf(), (std::vector<std::string>{"com.apple.mobilemail/77", "com.apple.mobilenotes/77",
                                                        "com.apple.mobilemail/77"}));
}

TEST_F(PasswordCustomTest, CreatingAPasswordKeepsTheMovesNotYetSaved) {
    storeLocks({lockEntry("com.apple.mobilemail", "1234"), lockEntry("com.apple.mobileslideshow", "1234"),
                lockEntry("com.apple.mobilenotes", "77")},
               {{"1234", "77"}});
    openAndEnter();
    ASSERT_EQ(groups(), (std::vector<std::string>{"+ Add New Password", "77: Notes", "1234: Mail Photos"}));
    ASSERT_TRUE(Automation::moveTableRow("Photos", {1, 1}));
    ASSERT_EQ(groups(), (std::vector<std::string>{"+ Add New Password", "77: Notes Photos", "1234: Mail"}));

    // The new password is written at once, but the groups rebuilt afterwards keep Photos in 77
    // from the move not yet saved.
    createPassword("555");
    Automation::wait(0.2);
    EXPECT_EQ(groups(), (std::vector<std::string>{"+ Add New Password", "555:", "77: Notes Photos", "1234: Mail"}))
        << "Photos stays where the owner put it";
    // The new group takes moves like any other, and Save stores them all.
    ASSERT_TRUE(Automation::moveTableRow("Mail", {1, 0}));
    ASSERT_TRUE(Automation::tapBarButton("Save"));
    Automation::wait(0.1);
    EXPECT_EQ(passwordsOf(), (std::vector<std::string>{"com.apple.mobilemail/555", "com.apple.mobileslideshow/77",
                                                        "com.apple.mobilenotes/77"}));
    // After the universal password, 555 comes before 77, the order in which the entries now hold
    // them.
    EXPECT_EQ(strings("CustomPasswords"), (std::vector<std::string>{"1234", "555", "77"}));
}

} // namespace
} // namespace corvane::testing
