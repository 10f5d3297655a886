// The tile: its mode taken from the owning page's class, its badges, what it
// does on lock and hide notifications, its tap, and detaching.

#include "support/TestDevice.h"

#include "platform/foundation/AppContext.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PropertyList.h"
#include "platform/preferences/ListController.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Label.h"
#include "settings/grid/AppsCustomView.h"
#include "settings/grid/AppsCustomViewOwner.h"
#include "settings/grid/CorvaneAllAppsController.h"
#include "settings/store/PreferenceStore.h"
#include "settings/store/Records.h"

#include <fstream>
#include <filesystem>

namespace {

using corvane::AppsCustomView;
using corvane::PreferenceStore;
using namespace platform;

// None gives a page class that derives from none of the classes the tile recognises.
enum class Mode { Grid, Hide, Launch, None };

// A page of each kind, known to the tile only by its class.
class FakePage : public runtime::Object, public corvane::AppsCustomViewOwner {
public:
    // Calling objectClass here defines the page's class before any tile inspects it.
    explicit FakePage(Mode mode) : mode_(mode) { objectClass(); }
    // Grid defines a subclass of the registered CorvaneAllAppsController class. Hide and Launch
    // define classes under the exact names the tile looks for. ListController is registered first,
    // before any class names PSViewController as its parent.
    const runtime::Class& objectClass() const override {
        ListController::registerClass();
        switch (mode_) {
        case Mode::Grid:
            return runtime::Class::define("TestGridPage", corvane::CorvaneAllAppsController::registerClass().name());
        case Mode::Hide:
            return runtime::Class::define("CorvaneHideAppsController", "PSViewController");
        case Mode::Launch:
            return runtime::Class::define("CorvaneShowAndLaunchHiddenApps", "PSViewController");
        case Mode::None:
            break;
        }
        return runtime::Class::define("TestOtherPage", "PSViewController");
    }
    // Each callback is recorded as a line of text, so a test can compare the full sequence of
    // calls with one vector.
    void showError(const Value& r) override { calls.push_back("showError " + name(r)); }
    void applicationsAlert(const Value& r) override { calls.push_back("applicationsAlert " + name(r)); }
    void buttonWasHit(const Value& r, bool hidden) override {
        calls.push_back("buttonWasHit " + name(r) + (hidden ? " hidden" : " shown"));
    }
    void buttonWasHit(const Value& r) override { calls.push_back("buttonWasHit " + name(r)); }

    std::vector<std::string> calls;

private:
    // Returns "?" when the record has no string AppName.
    static std::string name(const Value& r) {
        const std::string* n = corvane::stringField(r, "AppName");
        return n ? *n : "?";
    }
    Mode mode_;
};

// IconPath is set only when a non-empty icon is passed, so records without one carry no IconPath
// key at all.
Value record(const std::string& name, const std::string& id, const std::string& icon = "") {
    Dictionary r{{"AppName", name}, {"BundleID", id}, {"IsFolder", false}};
    if (!icon.empty()) r["IconPath"] = icon;
    return Value(r);
}

class AppsCustomViewTest : public corvane::testing::DeviceTest {
protected:
    void SetUp() override {
        // Sets the universal password to 1234. A lock entry with that password counts as locked
        // but not custom.
        PreferenceStore::writeDictToSave(Dictionary{{"UniversalPassword", "1234"}});
        // The badges as the bundle installs them.
        for (const char* badge : {"CorvaneLock2.png", "CorvanePassword.png", "CorvaneWarning.png"})
            std::filesystem::copy_file(std::string(CORVANE_SOURCE_DIR) + "/settings/resources/" + badge,
                                       device.host(std::string("/System/Library/PreferenceBundles/"
                                                               "CorvaneLiteiPadSettings.bundle/") + badge));
    }

    // Reads the current Identifiers and treats a non-array as empty. It then appends an entry and
    // writes the whole list back, so repeated locks of one identifier keep every entry.
    void lock(const std::string& id, const std::string& password) {
        Value ids = PreferenceStore::getObjectWithKey(std::string("Identifiers"), false);
        Array list = ids.asArray() ? *ids.asArray() : Array{};
        list.push_back(corvane::makeLockEntry(id, password, false));
        PreferenceStore::writeDictToSave(Dictionary{{"Identifiers", list}});
    }
    void unlockAll() { PreferenceStore::writeDictToSave(Dictionary{{"Identifiers", Array{}}}); }

    // The page is kept in pages so it outlives the call, and the tile holds it as well.
    std::shared_ptr<AppsCustomView> tile(const Value& r, Mode mode) {
        auto page = std::make_shared<FakePage>(mode);
        pages.push_back(page);
        return AppsCustomView::initWithFrame({0, 0, 72, 92}, r, page);
    }

    static View* child(AppsCustomView& t, int tag) {
        for (const auto& c : t.subviews())
            if (c->tag() == tag) return c.get();
        return nullptr;
    }
    // The badges a person sees, by what they show.
    static std::string badges(AppsCustomView& t) {
        std::string out;
        for (const auto& c : t.subviews()) {
            if (!dynamic_cast<ImageView*>(c.get()) || c->isHidden()) continue;
            if (c->tag() == 11332) out += "[locked]";
            else if (c->tag() == 57701) out += "[custom]";
            else out += "[warning]";
        }
        return out;
    }
    static void tap(AppsCustomView& t) {
        // The point lies inside the lock badge's frame. Badges do not take touches, so the hit
        // must land on the button underneath.
        View* hit = t.hitTest({60, 60}); // on the lock badge's corner: the touch goes through it
        ASSERT_TRUE(dynamic_cast<Button*>(hit));
        hit->touchUpInside();
    }
    static void post(const char* name, const Value& object) { NotificationCenter::defaultCenter().postNotification(name, object); }

    AppContext settings{"Settings"};
    // Declared after settings, so the context exists before the scope takes it, and the scope ends
    // first.
    AppContext::Scope scope{settings};
    std::vector<std::shared_ptr<FakePage>> pages;
};

TEST_F(AppsCustomViewTest, BadgesFollowTheModeTheLockEntryAndTheName) {
    struct Case {
        const char* what;
        Mode mode;
        const char* name;
        const char* password; // null: not locked
        const char* badges;
        bool isCustom;
    };
    // A universal-password lock shows only the lock badge. An own password adds the custom badge,
    // but only on grid pages and unflagged pages. Warning names such as Phone, Cydia and Settings
    // match case-sensitively and are not badged on launch pages.
    const Case cases[] = {
        {"grid, not locked", Mode::Grid, "Notes", nullptr, "", false},
        {"grid, universal password", Mode::Grid, "Notes", "1234", "[locked]", false},
        {"grid, own password", Mode::Grid, "Notes", "9999", "[custom][locked]", true},
        {"hide, own password", Mode::Hide, "Notes", "9999", "[locked]", false},
        {"launch, own password", Mode::Launch, "Notes", "9999", "[locked]", false},
        {"no page flag, own password", Mode::None, "Notes", "9999", "[custom][locked]", true},
        {"grid, warning name", Mode::Grid, "Phone", nullptr, "[warning]", false},
        {"hide, warning name", Mode::Hide, "Cydia", nullptr, "[warning]", false},
        {"launch, warning name", Mode::Launch, "Phone", nullptr, "", false},
        {"grid, warning name is exact", Mode::Grid, "phone", nullptr, "", false},
        {"grid, all three", Mode::Grid, "Settings", "abcd", "[custom][warning][locked]", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        unlockAll();
        // Each case starts unlocked and then locks the same identifier that its record carries.
        if (c.password) lock("com.test." + std::string(c.name), c.password);
        auto t = tile(record(c.name, "com.test." + std::string(c.name)), c.mode);
        EXPECT_EQ(badges(*t), c.badges);
        EXPECT_EQ(t->IsLocked(), c.password != nullptr);
        EXPECT_EQ(t->IsCustom(), c.isCustom);
        EXPECT_EQ(t->IsAllAppsController(), c.mode == Mode::Grid);
        EXPECT_EQ(t->IsHideAppsController(), c.mode == Mode::Hide);
        EXPECT_EQ(t->IsLaunchHiddenAppsController(), c.mode == Mode::Launch);
    }
}

// Pages read the file once and hand the state to every tile: a tile made so is
// the tile that reads the file itself, badge for badge and flag for flag.
TEST_F(AppsCustomViewTest, TileFromTheStateItsPageReadIsTheTileThatReadsTheFile) {
    lock("com.test.Notes", "1234");
    lock("com.test.Mail", "9999");
    // Mail now has a 9999 entry followed by a 1234 entry. Because the first entry decides, Mail
    // counts as custom.
    lock("com.test.Mail", "1234"); // the first entry of an identifier decides
    lock("com.test.Settings", "abcd");
    // The junk string and the record with a numeric AppName must be skipped without hiding
    // anything.
    Array hidden{record("Mail", "com.test.Mail"), Value("junk"), Value(Dictionary{{"AppName", 7}})};
    PreferenceStore::writeDictToSave(Dictionary{{"HiddenApplications", hidden}});
    // The state is read once and then handed to all sixteen tiles. Each handed tile is compared
    // with a tile that reads the file itself.
    const corvane::TileState state = corvane::TileState::read();
    for (Mode mode : {Mode::Grid, Mode::Hide, Mode::Launch, Mode::None})
        for (const char* name : {"Notes", "Mail", "Settings", "Games"}) {
            SCOPED_TRACE(std::string(name) + " in mode " + std::to_string(static_cast<int>(mode)));
            Value r = record(name, "com.test." + std::string(name));
            auto reads = tile(r, mode);
            auto page = std::make_shared<FakePage>(mode);
            pages.push_back(page);
            auto handed = AppsCustomView::initWithFrame({0, 0, 72, 92}, r, page, state);
            EXPECT_EQ(badges(*handed), badges(*reads));
            EXPECT_EQ(handed->IsLocked(), reads->IsLocked());
            EXPECT_EQ(handed->IsCustom(), reads->IsCustom());
            EXPECT_EQ(handed->IsHidden(), reads->IsHidden());
            EXPECT_EQ(handed->alpha(), reads->alpha());
        }
    corvane::TileState fromState = corvane::TileState::read();
    EXPECT_TRUE(fromState.isLocked("com.test.Mail"));
    EXPECT_TRUE(fromState.isCustom("com.test.Mail"));
    EXPECT_FALSE(fromState.isCustom("com.test.Notes"));
    EXPECT_TRUE(fromState.isHidden(record("Mail", "com.test.Mail")));
    EXPECT_FALSE(fromState.isHidden(record("Mail", "com.test.OtherMail"))) << "the whole record decides, not its name";
    EXPECT_FALSE(fromState.isHidden(record("Notes", "com.test.Notes")));

    // A damaged file locks and hides nothing, as a tile reading it finds.
    device.writeHostFile(corvane::kPreferencePath, "bplist00 damaged");
    corvane::TileState damaged = corvane::TileState::read();
    EXPECT_FALSE(damaged.isLocked("com.test.Mail"));
    EXPECT_FALSE(damaged.isHidden(record("Mail", "com.test.Mail")));
}

TEST_F(AppsCustomViewTest, ChildrenAreLaidOutAsTheTileDrawsThem) {
    std::string icon = "/var/mobile/Library/Tesselo/Icons/notes.png";
    std::filesystem::create_directories(device.host("/var/mobile/Library/Tesselo/Icons"));
    // Any valid PNG will do as the icon, so the lock badge's own image is copied in.
    std::filesystem::copy_file(std::string(CORVANE_SOURCE_DIR) + "/settings/resources/CorvaneLock2.png", device.host(icon));
    lock("com.apple.mobilenotes", "other");
    // The name Settings makes the warning badge appear. The non-universal password adds the custom
    // badge, so all five children exist.
    auto t = tile(record("Settings", "com.apple.mobilenotes", icon), Mode::Grid);

    const auto& kids = t->subviews();
    // The children in order are the button, the label, the custom badge, the warning badge and the
    // lock badge.
    ASSERT_EQ(kids.size(), 5u);
    auto* button = dynamic_cast<Button*>(kids[0].get());
    ASSERT_TRUE(button);
    EXPECT_EQ(button->frame(), (Rect{0, 0, 72, 72}));
    EXPECT_TRUE(button->image());
    auto* label = dynamic_cast<Label*>(kids[1].get());
    ASSERT_TRUE(label);
    EXPECT_EQ(label->frame(), (Rect{0, 72, 72, 15}));
    EXPECT_EQ(label->text(), "Settings");
    EXPECT_EQ(label->textAlignment(), TextAlignment::Center);
    EXPECT_TRUE(label->isBold());
    EXPECT_EQ(label->fontSize(), 12);
    EXPECT_TRUE(label->adjustsFontSizeToFitWidth());
    EXPECT_EQ(label->textColor(), Color::white());
    EXPECT_EQ(label->shadowOffset(), (Size{1, 2}));
    EXPECT_EQ(kids[2]->frame(), (Rect{-3, -2, 18, 18}));
    EXPECT_EQ(kids[2]->tag(), 57701);
    EXPECT_EQ(kids[3]->frame(), (Rect{21.5, 19, 30, 30}));
    EXPECT_EQ(kids[4]->frame(), (Rect{47, 47, 32, 32}));
    EXPECT_EQ(kids[4]->tag(), 11332);
    // None of the three badges takes touches, and each has an image.
    for (std::size_t i = 2; i < 5; ++i) {
        EXPECT_FALSE(kids[i]->isUserInteractionEnabled());
        EXPECT_TRUE(dynamic_cast<ImageView*>(kids[i].get())->image()) << "badge " << i << " has its image";
    }
}

TEST_F(AppsCustomViewTest, MissingOrDamagedIconAndNamelessRecordAreDrawnWithoutThem) {
    device.writeHostFile("/icons/broken.png", "not a png");
    auto broken = tile(record("Mail", "com.apple.mobilemail", "/icons/broken.png"), Mode::Grid);
    auto missing = tile(record("Mail", "com.apple.mobilemail", "/icons/none.png"), Mode::Grid);
    EXPECT_FALSE(dynamic_cast<Button*>(broken->subviews()[0].get())->image());
    EXPECT_FALSE(dynamic_cast<Button*>(missing->subviews()[0].get())->image());

    // AppName is an array rather than a string, so the label stays empty and the name can match no
    // warning.
    Value nameless(Dictionary{{"BundleID", "com.x"}, {"AppName", Value(Array{})}});
    auto t = tile(nameless, Mode::Grid);
    EXPECT_EQ(dynamic_cast<Label*>(t->subviews()[1].get())->text(), "");
    EXPECT_FALSE(t->IsWarning());
    lock("com.x", "1234");
    // Neither "(null)" nor an empty string may match a tile whose name is missing.
    post("ReloadAppLockedOrNot", Value("(null)"));
    post("ReloadAppLockedOrNot", Value(""));
    EXPECT_EQ(badges(*t), "") << "a notification carrying a name never matches a tile without one";
}

TEST_F(AppsCustomViewTest, LockNotificationRefreshesEveryGridTileOfThatName) {
    auto first = tile(record("Notes", "com.apple.mobilenotes"), Mode::Grid);
    auto twin = tile(record("Notes", "com.other.notes"), Mode::Grid);
    auto other = tile(record("Mail", "com.apple.mobilemail"), Mode::Grid);
    // The same record as first, but on a hide page.
    auto hidePage = tile(record("Notes", "com.apple.mobilenotes"), Mode::Hide);
    lock("com.apple.mobilenotes", "1234");
    lock("com.other.notes", "1234");
    lock("com.apple.mobilemail", "1234");

    // An absent object names no tile, so even the locked records stay unbadged.
    post("ReloadAppLockedOrNot", Value());
    EXPECT_EQ(badges(*first), "") << "no object: nothing happens";
    // Matching is by name, so both Notes tiles refresh even though their identifiers differ.
    post("ReloadAppLockedOrNot", Value("Notes"));
    EXPECT_EQ(badges(*first), "[locked]");
    EXPECT_EQ(badges(*twin), "[locked]");
    EXPECT_EQ(badges(*other), "") << "another name";
    EXPECT_EQ(badges(*hidePage), "") << "only grid tiles follow lock changes";

    // An object that is no text is compared by its description.
    auto numbered = tile(record("42", "com.num"), Mode::Grid);
    lock("com.num", "1234");
    post("ReloadAppLockedOrNot", Value(42));
    EXPECT_EQ(badges(*numbered), "[locked]");
}

TEST_F(AppsCustomViewTest, UnlockHidesBadgesAndRelockShowsTheLockButNeverTheCustomBadge) {
    lock("com.apple.mobilenotes", "own");
    auto t = tile(record("Notes", "com.apple.mobilenotes"), Mode::Grid);
    ASSERT_EQ(badges(*t), "[custom][locked]");
    std::size_t children = t->subviews().size();

    unlockAll();
    post("ReloadAppLockedOrNot", Value("Notes"));
    EXPECT_EQ(badges(*t), "");
    // The unlock hides the badges but keeps the views.
    EXPECT_EQ(t->subviews().size(), children) << "hidden, not removed";

    lock("com.apple.mobilenotes", "own");
    post("ReloadAppLockedOrNot", Value("Notes"));
    EXPECT_EQ(badges(*t), "[locked]");
    EXPECT_EQ(t->subviews().size(), children) << "the hidden lock badge is shown again, not made anew";

    // A tile made unlocked gets its lock badge made on the first lock, once.
    unlockAll();
    // Mail has no warning or custom badge, so the tile starts with only the button and the label.
    // The lock then adds a third child exactly once, despite the two posts.
    auto fresh = tile(record("Mail", "com.apple.mobilemail"), Mode::Grid);
    lock("com.apple.mobilemail", "1234");
    post("ReloadAppLockedOrNot", Value("Mail"));
    post("ReloadAppLockedOrNot", Value("Mail"));
    EXPECT_EQ(badges(*fresh), "[locked]");
    EXPECT_EQ(fresh->subviews().back()->tag(), 11332);
    EXPECT_EQ(fresh->subviews().size(), 3u);
}

TEST_F(AppsCustomViewTest, HidePageTilesFadeWhenTheirApplicationIsHidden) {
    Value notes = record("Notes", "com.apple.mobilenotes");
    // The list holds another record with the same name. Only the second entry matches this record
    // exactly.
    PreferenceStore::writeDictToSave(Dictionary{{"HiddenApplications", Array{record("Notes", "elsewhere.notes"), notes}}});
    auto hidden = tile(notes, Mode::Hide);
    auto grid = tile(notes, Mode::Grid);
    auto sameName = tile(record("Notes", "elsewhere.other"), Mode::Hide);
    EXPECT_TRUE(hidden->IsHidden()) << "its own record is hidden";
    EXPECT_EQ(hidden->alpha(), 0.5);
    EXPECT_EQ(grid->alpha(), 1.0);
    EXPECT_FALSE(sameName->IsHidden()) << "a name alone does not make a record hidden";
    EXPECT_EQ(sameName->alpha(), 1.0);

    // A string where an array belongs counts as nothing hidden once the tiles reload.
    PreferenceStore::writeDictToSave(Dictionary{{"HiddenApplications", Value("damaged")}});
    // The notification names another application, so this tile keeps its faded alpha.
    post("ReloadAppHiddenOrNot", Value("Mail"));
    EXPECT_EQ(hidden->alpha(), 0.5) << "another name";
    post("ReloadAppHiddenOrNot", Value("ReloadAll"));
    EXPECT_EQ(hidden->alpha(), 1.0);
    EXPECT_FALSE(hidden->IsHidden());

    PreferenceStore::writeDictToSave(Dictionary{{"HiddenApplications", Array{notes}}});
    post("ReloadAppHiddenOrNot", Value("Notes"));
    EXPECT_EQ(hidden->alpha(), 0.5);
    // The grid tile is checked directly and then reset to full alpha. The later ReloadAll must
    // leave it there, because grid tiles do not observe hide changes.
    grid->checkIfAppIsHidden();
    grid->setAlpha(1);
    post("ReloadAppHiddenOrNot", Value("ReloadAll"));
    EXPECT_EQ(grid->alpha(), 1.0) << "only hide-page tiles follow hide changes";
}

TEST_F(AppsCustomViewTest, TapFlashesAndHandsTheRecordToThePageOfItsMode) {
    PreferenceStore::writeDictToSave(Dictionary{{"HiddenApplications", Array{record("Notes", "id.Notes")}}});
    struct Case {
        Mode mode;
        const char* name;
        const char* call; // null: none
    };
    // A grid tap on a locked tile asks for the alert, while a warning name shows an error instead.
    // A hide tap reports whether the record is hidden, a launch tap calls the one-argument form,
    // and an unflagged page gets no call.
    const Case cases[] = {
        {Mode::Grid, "Notes", "applicationsAlert Notes"},
        {Mode::Grid, "Cydia", "showError Cydia"},
        {Mode::Hide, "Notes", "buttonWasHit Notes hidden"},
        {Mode::Hide, "Mail", "buttonWasHit Mail shown"},
        {Mode::Launch, "Phone", "buttonWasHit Phone"},
        {Mode::None, "Notes", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call ? c.call : "no page flag");
        // Locks accumulate across cases, because nothing here unlocks between them.
        lock(std::string("id.") + c.name, "1234");
        auto t = tile(record(c.name, std::string("id.") + c.name), c.mode);
        double before = t->alpha();
        tap(*t);
        // The flash must have finished by the time tap returns.
        EXPECT_EQ(t->alpha(), before) << "the flash ends where it began";
        // The page that tile just made is the last one in pages.
        auto& calls = pages.back()->calls;
        if (c.call)
            EXPECT_EQ(calls, std::vector<std::string>{c.call});
        else
            EXPECT_TRUE(calls.empty());
    }
}

TEST_F(AppsCustomViewTest, KillMeDetachesTheTileFromItsPageAndTheNotifications) {
    auto& center = NotificationCenter::defaultCenter();
    auto t = tile(record("Notes", "com.apple.mobilenotes"), Mode::Grid);
    std::weak_ptr<FakePage> page = pages.back();
    // Dropping the fixture's references leaves the tile's hold as the only one keeping the page
    // alive.
    pages.clear();
    EXPECT_FALSE(page.expired()) << "the tile holds its page";
    EXPECT_EQ(center.observerCount("ReloadAppLockedOrNot"), 1u);
    EXPECT_EQ(center.observerCount("ReloadAppHiddenOrNot"), 1u);

    t->killMe();
    EXPECT_TRUE(page.expired());
    EXPECT_EQ(center.observerCount("ReloadAppLockedOrNot"), 0u);
    EXPECT_EQ(center.observerCount("ReloadAppHiddenOrNot"), 0u);
    // killMe also clears the tile's record.
    EXPECT_TRUE(t->appDictionary().isAbsent());

    lock("com.apple.mobilenotes", "1234");
    post("ReloadAppLockedOrNot", Value("Notes"));
    EXPECT_EQ(badges(*t), "");
    tap(*t); // only the flash
    EXPECT_EQ(t->alpha(), 1.0);

    // A tile dropped without killMe stops observing too.
    auto dropped = tile(record("Mail", "com.apple.mobilemail"), Mode::Grid);
    // The killed tile already left the observer lists. Dropping this one brings both counts back
    // to zero, so the post below reaches no tile.
    dropped.reset();
    EXPECT_EQ(center.observerCount("ReloadAppLockedOrNot"), 0u);
    post("ReloadAppLockedOrNot", Value("Mail"));
}

} // namespace
