// The guard's reading of the lock state from hostile preference files: each
// reads as nothing locked, at once, and nothing crashes.

#include "photoguard/CorvaneProPC.h"
#include "platform/foundation/PropertyList.h"
#include "support/HostileFiles.h"
#include "support/TestDevice.h"

#include <gtest/gtest.h>

namespace corvane::testing {
namespace {

// Fixture: prefs is the host-side path of the preference file that the guard reads on the test
// device.
class GuardHostileFileTest : public DeviceTest {
protected:
    const std::string prefs = device.host("/var/mobile/Library/Preferences/com.zelt.corvane.lite.iPad.plist");
};

TEST_F(GuardHostileFileTest, HostilePreferencesReadAsNothingLocked) {
    auto contents = hostileContents();
    // The two added cases target the parsing itself: a wrong type at every key, and an Identifiers
    // array holding a bare string and dictionaries whose BundleID is an integer or an empty array,
    // none of which may count as a locked app.
    contents.push_back({"wrong types at every key", wrongTypes(), false});
    contents.push_back({"entries of wrong types",
                        platform::serializePropertyList(platform::Value(platform::Dictionary{
                            {"Identifiers", platform::Value(platform::Array{
                                                platform::Value("com.apple.camera"),
                                                platform::Value(platform::Dictionary{{"BundleID", platform::Value(std::int64_t{1})}}),
                                                platform::Value(platform::Dictionary{{"BundleID", platform::Value(platform::Array{})}})})}})),
                        false});
    for (const auto& c : contents) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty path so the previous case cannot leak through, and the
        // parent folder is made so the write has somewhere to land.
        fs::remove_all(prefs);
        fs::create_directories(fs::path(prefs).parent_path());
        device.writeHostFile("/var/mobile/Library/Preferences/com.zelt.corvane.lite.iPad.plist", c.bytes);
        // The reload comes before the query so the answer reflects this case's file rather than an
        // earlier state.
        ReloadPhotosOrCameraLocked();
        EXPECT_FALSE(isPhotosOrCameraLocked());
    }
    // The second loop plants special kinds of entry at the path through plant() instead of writing
    // bytes, and expects the same unlocked answer.
    for (const auto& [name, kind] : kSpecials) {
        SCOPED_TRACE(name);
        fs::remove_all(prefs);
        plant(prefs, kind);
        ReloadPhotosOrCameraLocked();
        EXPECT_FALSE(isPhotosOrCameraLocked());
    }
}

} // namespace
} // namespace corvane::testing
