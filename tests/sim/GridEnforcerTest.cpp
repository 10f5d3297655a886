// The home-screen companion's account in the simulated device: rebuilt from the
// preference file when it is told, and only then.

#include "support/TestDevice.h"

#include "platform/foundation/AppContext.h"
#include "platform/foundation/DarwinNotifyCenter.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "sim/Enforcer.h"

#include <algorithm>

namespace {

using namespace platform;
using sim::Enforcer;

// The preference file that write() fills and that the enforcer reads when it is told.
constexpr const char* kPrefs = "/var/mobile/Library/Preferences/com.zelt.corvane.lite.iPad.plist";

// password is a Value so that tests can give a number or a boolean in place of text.
Value entry(const std::string& id, const Value& password) {
    return Value(Dictionary{{"BundleID", id}, {"Password", password}, {"IsFolder", false}});
}

class GridEnforcerTest : public corvane::testing::DeviceTest {
protected:
    void write(const Dictionary& prefs) { ASSERT_TRUE(writePropertyListFile(kPrefs, Value(prefs))); }
    // Posts the notification, then drains the run loop so the enforcer has reacted before the next
    // check.
    void tell(const char* name) {
        notify_post(name);
        RunLoop::main().runUntilIdle();
    }
    AppContext springBoard{"SpringBoard"};
    // Declared after springBoard, so the context already exists when the enforcer is built from
    // it.
    Enforcer enforcer{springBoard};
};

TEST_F(GridEnforcerTest, AccountFollowsTheFileWhenToldAndOnlyThen) {
    // The list repeats an identifier with another password and holds an element that is no
    // dictionary and a password that is a number.
    write({{"UniversalPassword", "1234"},
           {"Identifiers", Array{entry("com.apple.mobileslideshow", Value("1234")), entry("Games", Value("9999")),
                                 entry("com.apple.mobileslideshow", Value("9999")), Value("junk"),
                                 entry("com.num", Value(1234))}},
           {"TempAppCheck", Array{Value("Games"), Value(3)}},
           {"TempUnlock", false}});
    EXPECT_TRUE(enforcer.locks().empty()) << "not told yet";

    tell("zelt.corvanepro.reload.locked.icons");
    // Games has its own password, 9999, so it reads false. The second mobileslideshow entry is
    // ignored, and the number 1234 matches the universal password's text.
    EXPECT_EQ(enforcer.locks(), (std::vector<Enforcer::Lock>{{"com.apple.mobileslideshow", true}, {"Games", false},
                                                             {"com.num", true}}))
        << "the first entry of an identifier decides; passwords compare by their text";
    FileManager::createFile("/var/mobile/Library/Preferences/CorvaneLiteDylibEnabled");
    EXPECT_EQ(enforcer.describe(), (std::vector<std::string>{"enforcer: 3 locked",
                                                             "locked: com.apple.mobileslideshow (universal password)",
                                                             "locked: Games (own password)",
                                                             "locked: com.num (universal password)",
                                                             "last change: locked Games",
                                                             "passwords: universal alphabetic, 1 custom in use",
                                                             "delayed lock: off"}));

    // A new universal password counts once the companion is told about passwords.
    write({{"UniversalPassword", "9999"}, {"Identifiers", Array{entry("Games", Value("9999"))}}});
    // The file changed but nothing was posted, so the three old locks stand.
    EXPECT_EQ(enforcer.locks().size(), 3u);
    tell("zelt.corvanepro.reload.passwords");
    EXPECT_EQ(enforcer.locks(), (std::vector<Enforcer::Lock>{{"Games", true}}));
    // One reload for each notification told, whichever of the two names it was.
    EXPECT_EQ(enforcer.reloadCount(), 2);
}

TEST_F(GridEnforcerTest, DamagedOrMissingFileLocksNothing) {
    write({{"UniversalPassword", "1234"}, {"Identifiers", Array{entry("a", Value("1234"))}}});
    tell("zelt.corvanepro.reload.locked.icons");
    ASSERT_EQ(enforcer.locks().size(), 1u);

    // An XML file cut off inside the array cannot be parsed, so the reload finds no entries.
    device.writeHostFile(kPrefs, "<plist><dict><key>Identifiers</key><array>");
    tell("zelt.corvanepro.reload.locked.icons");
    EXPECT_TRUE(enforcer.locks().empty());
    EXPECT_EQ(enforcer.describe().front(), "enforcer: 0 locked (locking is switched off)");

    // Identifiers given as a string instead of an array likewise yields no locks.
    write({{"Identifiers", Value("not a list")}});
    tell("zelt.corvanepro.reload.locked.icons");
    EXPECT_TRUE(enforcer.locks().empty());
}

TEST_F(GridEnforcerTest, AccountsForPasswordsByCountDelayedLockAndRestarts) {
    write({{"UniversalPassword", "1234"},
           {"ShowNumbers", true},
           {"DelayLock", true},
           {"Identifiers", Array{entry("a", Value("1234")), entry("b", Value("77")), entry("c", Value("77")),
                                 entry("d", Value("secret")), entry("e", Value(true))}}});
    // 1234 is all digits, so the universal password counts as numeric. 77 is used twice but counts
    // once, secret is the second, and the boolean password of e counts as none.
    tell("zelt.corvanepro.reload.passwords");
    EXPECT_EQ(enforcer.universalType(), "numeric");
    EXPECT_EQ(enforcer.customPasswordsInUse(), 2) << "two different passwords of their own; a boolean is none";
    auto lines = enforcer.describe();
    // describe must never print the text of a password.
    for (const auto& line : lines) {
        EXPECT_EQ(line.find("secret"), std::string::npos) << line;
        EXPECT_EQ(line.find("77"), std::string::npos) << line;
    }
    EXPECT_NE(std::find(lines.begin(), lines.end(), "passwords: universal numeric, 2 custom in use"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "delayed lock: on"), lines.end());

    // A password of another type is no password: nothing opens with its text.
    write({{"UniversalPassword", true}, {"Identifiers", Array{entry("a", Value("1"))}}, {"DelayLock", false}});
    // This notification is what the delayed-lock line counts as one cancellation.
    tell("zelt.corvanepro.turn.off.delay");
    // Each restart appends one "respring" line to the end of the description.
    enforcer.restart();
    enforcer.restart();
    // With no text universal password to match, the 1 of a is its own password, so the entry reads
    // false.
    EXPECT_EQ(enforcer.locks(), (std::vector<Enforcer::Lock>{{"a", false}}));
    lines = enforcer.describe();
    std::vector<std::string> tail(lines.end() - 4, lines.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"passwords: no universal password, 1 custom in use",
                                              "delayed lock: off (cancelled 1 time)", "respring", "respring"}));
}

} // namespace
