// The simulated app-information provider: the request, its six stages and the
// completion on the virtual clock, and the catalogue it leaves behind.

#include "support/TestDevice.h"

#include "platform/foundation/DarwinNotifyCenter.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/Image.h"
#include "sim/Provider.h"

#include <algorithm>
#include <cstdlib>
#include <set>

namespace {

using corvane::testing::DeviceTest;
using platform::DarwinNotifyCenter;
using platform::RunLoop;
using sim::Provider;

// The two names the provider posts, one for each stage and then one when the catalogue is done.
constexpr const char* kStage = "zelt.tesselo.check.on.apps";
constexpr const char* kDone = "zelt.tesselo.apps.loaded";

class GridProviderTest : public DeviceTest {
protected:
    // Keeps only the provider's two names from the shared history, in posting order, so other
    // posts during a test are not counted.
    std::vector<std::string> posted() const {
        std::vector<std::string> out;
        for (const auto& n : DarwinNotifyCenter::shared().history())
            if (n == kStage || n == kDone) out.push_back(n);
        return out;
    }
    long count(const char* name) const {
        auto names = posted();
        return std::count(names.begin(), names.end(), name);
    }

    // Built along with the fixture, so it is in place before each test posts its request.
    Provider provider;
};

TEST_F(GridProviderTest, AnswersARequestWithSixStagesThenCompletionOnTheClock) {
    notify_post("zelt.tesl.grabinfo");
    // After 1.1 virtual seconds all six stages are out but the completion is not, and no catalogue
    // exists yet; the next 0.2 seconds bring the completion.
    RunLoop::main().runFor(1.1);
    EXPECT_EQ(count(kStage), 6);
    EXPECT_EQ(count(kDone), 0);
    EXPECT_FALSE(platform::FileManager::fileExists(Provider::kCataloguePath)) << "no catalogue before completion";

    RunLoop::main().runFor(0.2);
    std::vector<std::string> expected(6, kStage);
    expected.push_back(kDone);
    // Order matters: every stage comes before the completion.
    EXPECT_EQ(posted(), expected);
    EXPECT_TRUE(platform::FileManager::fileExists(Provider::kCataloguePath));
}

TEST_F(GridProviderTest, DemoCatalogueHasTheNamedAppsAFolderOfItsOwnAppsAndDecodableIcons) {
    notify_post("zelt.tesl.grabinfo");
    RunLoop::main().runFor(2);
    auto catalogue = platform::readDictionaryFile(Provider::kCataloguePath);
    ASSERT_TRUE(catalogue);
    const auto* records = (*catalogue)["ApplicationData"].asArray();
    ASSERT_TRUE(records);

    std::map<std::string, std::string> byName;
    std::set<std::string> bundleIDs;
    const platform::Value* folder = nullptr;
    for (const auto& r : *records) {
        // Each record must carry all three strings before any of them is dereferenced.
        ASSERT_TRUE(r["AppName"].asString() && r["BundleID"].asString() && r["IconPath"].asString());
        byName[*r["AppName"].asString()] = *r["BundleID"].asString();
        bundleIDs.insert(*r["BundleID"].asString());
        EXPECT_TRUE(platform::Image::imageWithContentsOfFile(*r["IconPath"].asString()))
            << *r["AppName"].asString() << " has no decodable icon";
        // If more than one record were marked as a folder, the last one would be kept.
        if (r["IsFolder"].truthValue()) folder = &r;
    }
    EXPECT_EQ(byName["Photos"], "com.apple.mobileslideshow");
    EXPECT_EQ(byName["Camera"], "com.apple.camera");
    for (const char* name : {"Settings", "Cydia", "Notes", "Safari", "Mail", "iBooks"})
        EXPECT_TRUE(byName.count(name)) << name;

    ASSERT_TRUE(folder);
    EXPECT_EQ(*(*folder)["AppName"].asString(), "Games");
    const auto* members = (*folder)["BundleIDs"].asArray();
    ASSERT_TRUE(members);
    ASSERT_EQ(members->size(), 2u);
    // Each member of the folder must be a string that is also the bundle identifier of some
    // record.
    for (const auto& m : *members) EXPECT_TRUE(m.asString() && bundleIDs.count(*m.asString()));
}

TEST_F(GridProviderTest, ARequestDuringARebuildStartsItOverWithOneCompletion) {
    notify_post("zelt.tesl.grabinfo");
    // At 0.5 seconds three stages are out. The second request restarts the work with six new
    // stages and still ends in one completion.
    RunLoop::main().runFor(0.5);
    notify_post("zelt.tesl.grabinfo");
    RunLoop::main().runFor(5);
    EXPECT_EQ(count(kDone), 1);
    EXPECT_EQ(count(kStage), 3 + 6);
    EXPECT_EQ(provider.requestCount(), 2);
}

TEST_F(GridProviderTest, WithoutItsFolderItIsNotInstalledAndStaysSilent) {
    // Removing the provider's folder leaves it uninstalled; a request then brings no posts, and
    // the folder is not created again.
    platform::FileManager::removeItem(Provider::kFolder);
    notify_post("zelt.tesl.grabinfo");
    RunLoop::main().runFor(5);
    EXPECT_TRUE(posted().empty());
    EXPECT_FALSE(platform::FileManager::fileExists(Provider::kFolder));
}

TEST_F(GridProviderTest, ServesAPersonsOwnCatalogueWrittenByAnotherProgram) {
    // A binary file from an independent writer, copied into place as it is.
    std::string own = device.root() + "/own.plist";
    // Writes a binary property list with Python's plistlib, so the catalogue comes from a writer
    // other than this code.
    std::string script = std::string("import plistlib,sys\n"
                                     "d={'ApplicationData':[{'AppName':'Zoo','BundleID':'z.oo'}]}\n"
                                     "open(sys.argv[1],'wb').write(plistlib.dumps(d,fmt=plistlib.FMT_BINARY))\n");
    std::string cmd = std::string(CORVANE_PYTHON) + " -c \"" + script + "\" '" + own + "'";
    // Skips the test when no interpreter is configured or the script fails.
    if (std::string(CORVANE_PYTHON).empty() || std::system(cmd.c_str()) != 0) GTEST_SKIP() << "no python";
    provider.setCatalogueFile(own);

    notify_post("zelt.tesl.grabinfo");
    RunLoop::main().runFor(2);
    std::string ownBytes = device.readHostFile("/own.plist");
    // The catalogue is the person's file copied byte for byte, not encoded again.
    EXPECT_EQ(device.readHostFile(Provider::kCataloguePath), ownBytes);
    auto catalogue = platform::readDictionaryFile(Provider::kCataloguePath);
    ASSERT_TRUE(catalogue);
    EXPECT_EQ(*(*catalogue)["ApplicationData"].asArray()->at(0)["AppName"].asString(), "Zoo");

    // Gone by the next request: no catalogue at all rather than a stale one.
    std::remove(own.c_str());
    notify_post("zelt.tesl.grabinfo");
    RunLoop::main().runFor(2);
    EXPECT_FALSE(platform::FileManager::fileExists(Provider::kCataloguePath));
    // Both requests finished, each with one completion.
    EXPECT_EQ(count(kDone), 2);
}

TEST_F(GridProviderTest, AnOwnCatalogueThatIsNoReadableFileGivesNoCatalogue) {
    struct Case {
        const char* what;
        std::string path;
    };
    // Each path opens as something that cannot be read as a catalogue file: a folder, a device
    // that never ends, and a path with nothing at it.
    const Case cases[] = {
        {"a folder", device.root()},
        {"a device without end", "/dev/zero"},
        {"a file that is not there", device.root() + "/none.plist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A stale catalogue is planted first, so the test shows that the request removes it.
        device.writeHostFile(Provider::kCataloguePath, "stale");
        provider.setCatalogueFile(c.path);
        // Completions from earlier cases stay in the history, so the count is taken just before
        // this request.
        long before = count(kDone);
        notify_post("zelt.tesl.grabinfo");
        RunLoop::main().runFor(2);
        EXPECT_FALSE(platform::FileManager::fileExists(Provider::kCataloguePath)) << "no catalogue rather than a stale one";
        EXPECT_EQ(count(kDone), before + 1) << "the provider still finishes";
    }
}

} // namespace
