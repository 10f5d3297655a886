// Hostile files for every reader: the store, the catalogue reader, the tiles'
// icons and the simulator's copies. Each is read as absent or empty, in bounded
// time and memory, nothing crashes, and a damaged preference file is never
// replaced.

#include "platform/foundation/FileManager.h"
#include "platform/foundation/PropertyList.h"
#include "reliability/Child.h"
#include "settings/grid/AppsCustomView.h"
#include "settings/grid/TileGrid.h"
#include "settings/root/SettingsFixture.h"
#include "settings/store/Catalogue.h"
#include "settings/store/PreferenceStore.h"
#include "sim/HostFiles.h"
#include "support/HostileFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace corvane::testing {
namespace {

namespace fs = std::filesystem;
using platform::Dictionary;
using platform::Value;

class HostileFileTest : public SettingsTest {
protected:
    // Clears whatever an earlier case left at the path, such as a directory, a link or a special
    // file, so that each case starts from exactly these bytes.
    void writeRaw(const std::string& devicePath, const std::string& bytes) {
        fs::remove_all(device.host(devicePath));
        device.writeHostFile(devicePath, bytes);
    }
};

TEST_F(HostileFileTest, TheStoreReadsHostilePreferencesAsEmptyAndNeverReplacesThem) {
    // Counts the cases run, across both the contents loop and the special-file loop, for the
    // result record.
    long tried = 0;
    auto contents = hostileContents();
    // A well-formed file whose values have the wrong types is not counted as damaged, so the store
    // may write over it.
    contents.push_back({"wrong types at every key", wrongTypes(), false});
    for (const auto& c : contents) {
        SCOPED_TRACE(c.name);
        writeRaw(kPreferencePath, c.bytes);
        Dictionary seen = PreferenceStore::readAll();
        // For damaged bytes, three things must hold: the store reads nothing, it refuses to save,
        // and the bytes on disk stay exactly as written.
        if (c.damaged) {
            EXPECT_TRUE(seen.empty());
            EXPECT_FALSE(PreferenceStore::writeDictToSave(Dictionary{{"LockSelf", Value(true)}}));
            EXPECT_EQ(device.readHostFile(kPreferencePath), c.bytes) << "a damaged file is never replaced";
        } else if (PreferenceStore::writeDictToSave(Dictionary{{"LockSelf", Value(true)}})) {
            EXPECT_FALSE(PreferenceStore::readAll().empty()) << "what the store writes, it reads back";
        }
        // For every case, damaged or not, the Identifiers key must not come back as an array.
        EXPECT_FALSE(PreferenceStore::getObjectWithKey(std::string("Identifiers"), false).isArray());
        ++tried;
    }
    // Each special kind is planted fresh at the preference path. Each one must read as empty and
    // must refuse a save.
    for (const auto& [name, kind] : kSpecials) {
        SCOPED_TRACE(name);
        fs::remove_all(device.host(kPreferencePath));
        plant(device.host(kPreferencePath), kind);
        EXPECT_TRUE(PreferenceStore::readAll().empty());
        bool saved = PreferenceStore::writeDictToSave(Dictionary{{"LockSelf", Value(true)}});
        EXPECT_FALSE(saved);
        if (kind == Special::DanglingLink || kind == Special::LinkLoop) {
            // A link reads as a damaged file: left as it stands, never written through.
            EXPECT_TRUE(fs::is_symlink(device.host(kPreferencePath)));
            // A write that followed the link would land at the path plus ".nowhere". That file
            // must not appear.
            EXPECT_FALSE(fs::exists(device.host(kPreferencePath) + ".nowhere")) << "never written through the link";
        }
        ++tried;
    }
    recordResult("hostile preference files (store)", "every content and special file", 0, tried, 0);
}

TEST_F(HostileFileTest, TheCatalogueReaderAndTheTilesReadHostileFilesAsNothing) {
    long tried = 0;
    auto contents = hostileContents();
    contents.push_back({"wrong types at every key", wrongTypes(), false});
    // This catalogue's ApplicationData holds three records: a string, a number, and a dictionary
    // with a wrong type at every field. Only a name and bytes are given for this case.
    contents.push_back({"records of wrong types",
                        platform::serializePropertyList(Value(Dictionary{
                            {"ApplicationData",
                             Value(platform::Array{Value("x"), Value(std::int64_t{1}),
                                                   Value(Dictionary{{"AppName", Value(std::int64_t{3})},
                                                                    {"BundleID", Value(platform::Array{})},
                                                                    {"IconPath", Value(true)},
                                                                    {"IsFolder", Value("yes")}})})}}))});
    for (const auto& c : contents) {
        SCOPED_TRACE(c.name);
        writeRaw(kCataloguePath, c.bytes);
        // Every record the reader yields, however malformed, must still produce a tile. The reader
        // may also yield no records at all.
        for (const Value& record : Catalogue::gridRecords()) {
            auto tile = TileGrid::makeTile(record, 1, nullptr, TileState::read());
            EXPECT_TRUE(tile);
        }
        EXPECT_TRUE(Catalogue::unlockAllBundleIDs().empty());
        ++tried;
    }
    for (const auto& [name, kind] : kSpecials) {
        SCOPED_TRACE(name);
        fs::remove_all(device.host(kCataloguePath));
        plant(device.host(kCataloguePath), kind);
        // The platform image loader takes a device path, while the HostFiles calls take host
        // paths. Both are pointed at the same planted file.
        EXPECT_TRUE(Catalogue::applicationData().empty());
        // An icon path naming the same thing gives a tile without an icon, at once.
        fs::remove_all(device.host("/icon"));
        plant(device.host("/icon"), kind);
        auto tile = TileGrid::makeTile(Value(Dictionary{{"AppName", Value("A")}, {"BundleID", Value("a.b")},
                                                        {"IconPath", Value("/icon")}}),
                                       1, nullptr, TileState::read());
        EXPECT_TRUE(tile);
        EXPECT_FALSE(platform::Image::imageWithContentsOfFile("/icon"));
        EXPECT_FALSE(sim::HostFiles::looksLikePNG(device.host("/icon")));
        // A refused copy must leave nothing at the destination.
        EXPECT_FALSE(sim::HostFiles::copyRegularFile(device.host("/icon"), device.host("/copy")));
        EXPECT_FALSE(fs::exists(device.host("/copy")));
        // Each special kind counts twice: once as a catalogue and once as an icon.
        tried += 2;
    }
    recordResult("hostile catalogues and icons (catalogue reader, tiles, simulator)",
                 "every content and special file", 0, tried, 0);
}

TEST_F(HostileFileTest, WritesReplaceLinksAndNeverWriteThroughThem) {
    // The host path that both links point at. Its "precious" contents must survive every write
    // below.
    const std::string victim = device.root() + "/victim";
    device.writeHostFile("/victim", "precious");
    for (const char* path : {kEnableFlagPath, kPreferencePath}) {
        SCOPED_TRACE(path);
        fs::remove_all(device.host(path));
        fs::create_symlink(victim, device.host(path));
        // The flag is made with createFile and the preferences with writePropertyListFile. Both
        // take device paths that resolve to the linked host paths.
        if (std::string(path) == kEnableFlagPath)
            EXPECT_TRUE(platform::FileManager::createFile(path));
        else
            EXPECT_TRUE(platform::writePropertyListFile(path, Value(Dictionary{{"LockSelf", Value(true)}})));
        struct stat st {};
        // lstat does not follow links, so a regular file here shows that the link itself was
        // replaced rather than written through.
        ASSERT_EQ(::lstat(device.host(path).c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode)) << "the link is replaced by the file";
        EXPECT_EQ(device.readHostFile("/victim"), "precious");
    }
    struct stat st {};
    // The modes are checked with stat once both files exist. The preference file must be
    // owner-only, unlike the flag file.
    ASSERT_EQ(::stat(device.host(kPreferencePath).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the preference file is owner-only";
    ASSERT_EQ(::stat(device.host(kEnableFlagPath).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u) << "the flag file has default attributes";
    // A link at the staging copy's target is replaced too.
    fs::create_symlink(victim, device.host("/staged"));
    device.writeHostFile("/source", "catalogue");
    // The copy destination starts as a link to the victim. The copy must replace the link, not
    // write the victim.
    EXPECT_TRUE(sim::HostFiles::copyRegularFile(device.host("/source"), device.host("/staged")));
    EXPECT_EQ(device.readHostFile("/victim"), "precious");
    EXPECT_EQ(device.readHostFile("/staged"), "catalogue");
}

TEST_F(HostileFileTest, FoldersTheDeviceMakesAreNotWritableByOthers) {
    // A zero umask means any group or other write bit in the result comes from createDirectory
    // itself. The old mask is restored at once.
    mode_t old = ::umask(0);
    // Two levels are requested, so the intermediate Made folder is created and checked too.
    bool made = platform::FileManager::createDirectory("/var/mobile/Library/Made/Deeper");
    ::umask(old);
    ASSERT_TRUE(made);
    for (const char* path : {"/var/mobile/Library/Made", "/var/mobile/Library/Made/Deeper"}) {
        struct stat st {};
        ASSERT_EQ(::stat(device.host(path).c_str(), &st), 0);
        // 0022 covers the group-write and other-write bits. Both must be clear.
        EXPECT_EQ(st.st_mode & 0022, 0u) << path;
    }
}

} // namespace
} // namespace corvane::testing
