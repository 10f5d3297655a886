// The home-screen companion's account in the simulated device: rebuilt from the
// preference file when it is told, and only then.

#include "support/TestDevice.h"

#include "platform/foundation/AppContext.h"
#include "platform/foundation/DarwinNotifyCenter.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "sim/Enforcer.h"

namespace {

using namespace platform;
using sim::Enforcer;

constexpr const char* kPrefs = "/var/mobile/Library/Preferences/com.zelt.corvane.lite.iPad.plist";

Value entry(const std::string& id, const Value& password) {
    return Value(Dictionary{{"BundleID", id}, {"Password", password}, {"IsFolder", false}});
}

class GridEnforcerTest : public corvane::testing::DeviceTest {
protected:
    void write(const Dictionary& prefs) { ASSERT_TRUE(writePropertyListFile(kPrefs, Value(prefs))); }
    void tell(const char* name) {
        notify_post(name);
        RunLoop::main().runUntilIdle();
    }
    AppContext springBoard{"SpringBoard"};
    Enforcer enforcer{springBoard};
};

TEST_F(GridEnforcerTest, AccountFollowsTheFileWhenToldAndOnlyThen) {
    write({{"UniversalPassword", "1234"},
           {"Identifiers", Array{entry("com.apple.mobileslideshow", Value("1234")), entry("Games", Value("9999")),
                                 entry("com.apple.mobileslideshow", Value("9999")), Value("junk"),
                                 entry("com.num", Value(1234))}},
           {"TempAppCheck", Array{Value("Games"), Value(3)}},
           {"TempUnlock", false}});
    EXPECT_TRUE(enforcer.locks().empty()) << "not told yet";

    tell("zelt.corvanepro.reload.locked.icons");
    EXPECT_EQ(enforcer.locks(), (std::vector<Enforcer::Lock>{{"com.apple.mobileslideshow", true}, {"Games", false},
                                                             {"com.num", true}}))
        << "the first entry of an identifier decides; passwords compare by their text";
    FileManager::createFile("/var/mobile/Library/Preferences/CorvaneLiteDylibEnabled");
    EXPECT_EQ(enforcer.describe(), (std::vector<std::string>{"enforcer: 3 locked",
                                                             "locked: com.apple.mobileslideshow (universal password)",
                                                             "locked: Games (own password)",
                                                             "locked: com.num (universal password)",
                                                             "last change: locked Games"}));

    // A new universal password counts once the companion is told about passwords.
    write({{"UniversalPassword", "9999"}, {"Identifiers", Array{entry("Games", Value("9999"))}}});
    EXPECT_EQ(enforcer.locks().size(), 3u);
    tell("zelt.corvanepro.reload.passwords");
    EXPECT_EQ(enforcer.locks(), (std::vector<Enforcer::Lock>{{"Games", true}}));
    EXPECT_EQ(enforcer.reloadCount(), 2);
}

TEST_F(GridEnforcerTest, DamagedOrMissingFileLocksNothing) {
    write({{"UniversalPassword", "1234"}, {"Identifiers", Array{entry("a", Value("1234"))}}});
    tell("zelt.corvanepro.reload.locked.icons");
    ASSERT_EQ(enforcer.locks().size(), 1u);

    device.writeHostFile(kPrefs, "<plist><dict><key>Identifiers</key><array>");
    tell("zelt.corvanepro.reload.locked.icons");
    EXPECT_TRUE(enforcer.locks().empty());
    EXPECT_EQ(enforcer.describe().front(), "enforcer: 0 locked (locking is switched off)");

    write({{"Identifiers", Value("not a list")}});
    tell("zelt.corvanepro.reload.locked.icons");
    EXPECT_TRUE(enforcer.locks().empty());
}

} // namespace
