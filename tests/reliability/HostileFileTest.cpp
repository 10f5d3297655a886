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

std::string bigEndian(std::uint64_t v, int width) {
    std::string out;
    for (int i = width - 1; i >= 0; --i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
}

// A binary property list of the given objects (offsets 8 bytes, references 2).
std::string binary(const std::vector<std::string>& objects, std::uint64_t top, std::uint64_t declaredCount = 0) {
    std::string out = "bplist00";
    std::vector<std::uint64_t> offsets;
    for (const auto& o : objects) {
        offsets.push_back(out.size());
        out += o;
    }
    std::uint64_t table = out.size();
    for (auto off : offsets) out += bigEndian(off, 8);
    out += std::string(6, '\0') + static_cast<char>(8) + static_cast<char>(2);
    out += bigEndian(declaredCount ? declaredCount : objects.size(), 8) + bigEndian(top, 8) + bigEndian(table, 8);
    return out;
}

// Arrays of one element, each holding the next: nesting far past any limit.
std::string deepBinary(int levels) {
    std::vector<std::string> objects;
    for (int i = 0; i < levels; ++i) objects.push_back("\xA1" + bigEndian(i + 1, 2));
    objects.push_back("\x51x");
    return binary(objects, 0);
}

// Arrays of 15 references to the next: a few hundred bytes naming 15^6 nodes.
std::string sharedReferences() {
    std::vector<std::string> objects;
    for (int i = 0; i < 6; ++i) {
        std::string a = "\xAF\x10\x0F";
        for (int j = 0; j < 15; ++j) a += bigEndian(i + 1, 2);
        objects.push_back(a);
    }
    objects.push_back("\x51x");
    return binary(objects, 0);
}

std::string xml(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body + "</plist>\n";
}

std::string deepXml(int levels) {
    std::string out = "<dict><key>Identifiers</key>";
    for (int i = 0; i < levels; ++i) out += "<array>";
    for (int i = 0; i < levels; ++i) out += "</array>";
    return xml(out + "</dict>");
}

// Contents that no reader may take for data: each read as absent or empty.
struct Hostile {
    const char* name;
    std::string bytes;
    bool damaged = true; // false: the exact reader takes it as it stands (kept to be written back)
};

std::vector<Hostile> hostileContents() {
    const std::string good = platform::serializePropertyList(Value(Dictionary{{"Password", Value("1234")}}));
    const std::string goodBinary =
        platform::serializePropertyList(Value(Dictionary{{"Password", Value("1234")}}), platform::PropertyListFormat::Binary);
    return {
        {"deep XML nesting", deepXml(100000)},
        {"deep binary nesting", deepBinary(5000)},
        {"binary objects sharing references", sharedReferences()},
        {"huge declared object count", binary({"\x51x"}, 0, 1ull << 60)},
        {"huge declared string length", binary({"\x5F\x13" + bigEndian(1ull << 62, 8) + "x"}, 0)},
        {"truncated XML", good.substr(0, good.size() / 2)},
        {"truncated binary", goodBinary.substr(0, goodBinary.size() - 9)},
        {"trailing garbage after XML", good + "<dict/>garbage", false},
        {"non-UTF-8 string", xml("<dict><key>Password</key><string>\xC3\x28\xFF</string></dict>"), false},
        {"control characters", xml("<dict><key>Password</key><string>\x01\x02</string></dict>"), false},
        {"empty file", ""},
        {"no property list", "just some text"},
    };
}

// The same keys the system reads, each holding the wrong type.
std::string wrongTypes() {
    Dictionary d;
    for (const char* key : {"Identifiers", "HiddenApplications", "Password", "PasswordSafety", "FirstOpened",
                            "LockSelf", "ApplicationData", "TempUnlock", "TempAppCheck"})
        d[key] = Value(Dictionary{{"x", Value(std::int64_t{7})}});
    return platform::serializePropertyList(Value(d));
}

// Things that are no file where a file is expected.
enum class Special { Fifo, Folder, LinkLoop, LinkToDevice, DanglingLink };

void plant(const std::string& path, Special kind) {
    fs::create_directories(fs::path(path).parent_path());
    switch (kind) {
    case Special::Fifo: ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); break;
    case Special::Folder: fs::create_directory(path); break;
    case Special::LinkLoop: fs::create_symlink(path, path); break;
    case Special::LinkToDevice: fs::create_symlink("/dev/zero", path); break;
    case Special::DanglingLink: fs::create_symlink(path + ".nowhere", path); break;
    }
}

const std::vector<std::pair<const char*, Special>> kSpecials = {{"FIFO", Special::Fifo},
                                                                {"folder", Special::Folder},
                                                                {"link loop", Special::LinkLoop},
                                                                {"link to /dev/zero", Special::LinkToDevice},
                                                                {"dangling link", Special::DanglingLink}};

class HostileFileTest : public SettingsTest {
protected:
    void writeRaw(const std::string& devicePath, const std::string& bytes) {
        fs::remove_all(device.host(devicePath));
        device.writeHostFile(devicePath, bytes);
    }
};

TEST_F(HostileFileTest, TheStoreReadsHostilePreferencesAsEmptyAndNeverReplacesThem) {
    long tried = 0;
    auto contents = hostileContents();
    contents.push_back({"wrong types at every key", wrongTypes(), false});
    for (const auto& c : contents) {
        SCOPED_TRACE(c.name);
        writeRaw(kPreferencePath, c.bytes);
        Dictionary seen = PreferenceStore::readAll();
        if (c.damaged) {
            EXPECT_TRUE(seen.empty());
            EXPECT_FALSE(PreferenceStore::writeDictToSave(Dictionary{{"LockSelf", Value(true)}}));
            EXPECT_EQ(device.readHostFile(kPreferencePath), c.bytes) << "a damaged file is never replaced";
        } else if (PreferenceStore::writeDictToSave(Dictionary{{"LockSelf", Value(true)}})) {
            EXPECT_FALSE(PreferenceStore::readAll().empty()) << "what the store writes, it reads back";
        }
        EXPECT_FALSE(PreferenceStore::getObjectWithKey(std::string("Identifiers"), false).isArray());
        ++tried;
    }
    for (const auto& [name, kind] : kSpecials) {
        SCOPED_TRACE(name);
        fs::remove_all(device.host(kPreferencePath));
        plant(device.host(kPreferencePath), kind);
        EXPECT_TRUE(PreferenceStore::readAll().empty());
        bool saved = PreferenceStore::writeDictToSave(Dictionary{{"LockSelf", Value(true)}});
        struct stat st {};
        if (kind == Special::DanglingLink) {
            // Nothing is there to damage: the file is written in the link's place.
            EXPECT_TRUE(saved);
            ASSERT_EQ(::lstat(device.host(kPreferencePath).c_str(), &st), 0);
            EXPECT_TRUE(S_ISREG(st.st_mode));
            EXPECT_FALSE(fs::exists(device.host(kPreferencePath) + ".nowhere")) << "never written through the link";
        } else if (kind == Special::LinkLoop) {
            EXPECT_TRUE(!saved || (::lstat(device.host(kPreferencePath).c_str(), &st) == 0 && S_ISREG(st.st_mode)));
        } else {
            EXPECT_FALSE(saved);
        }
        ++tried;
    }
    recordResult("hostile preference files (store)", "every content and special file", 0, tried, 0);
}

TEST_F(HostileFileTest, TheCatalogueReaderAndTheTilesReadHostileFilesAsNothing) {
    long tried = 0;
    auto contents = hostileContents();
    contents.push_back({"wrong types at every key", wrongTypes(), false});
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
        for (const Value& record : Catalogue::gridRecords()) {
            auto tile = TileGrid::makeTile(record, 1, nullptr);
            EXPECT_TRUE(tile);
        }
        EXPECT_TRUE(Catalogue::unlockAllBundleIDs().empty());
        ++tried;
    }
    for (const auto& [name, kind] : kSpecials) {
        SCOPED_TRACE(name);
        fs::remove_all(device.host(kCataloguePath));
        plant(device.host(kCataloguePath), kind);
        EXPECT_TRUE(Catalogue::applicationData().empty());
        // An icon path naming the same thing gives a tile without an icon, at once.
        fs::remove_all(device.host("/icon"));
        plant(device.host("/icon"), kind);
        auto tile = TileGrid::makeTile(Value(Dictionary{{"AppName", Value("A")}, {"BundleID", Value("a.b")},
                                                        {"IconPath", Value("/icon")}}),
                                       1, nullptr);
        EXPECT_TRUE(tile);
        EXPECT_FALSE(platform::Image::imageWithContentsOfFile("/icon"));
        EXPECT_FALSE(sim::HostFiles::looksLikePNG(device.host("/icon")));
        EXPECT_FALSE(sim::HostFiles::copyRegularFile(device.host("/icon"), device.host("/copy")));
        EXPECT_FALSE(fs::exists(device.host("/copy")));
        tried += 2;
    }
    recordResult("hostile catalogues and icons (catalogue reader, tiles, simulator)",
                 "every content and special file", 0, tried, 0);
}

TEST_F(HostileFileTest, WritesReplaceLinksAndNeverWriteThroughThem) {
    const std::string victim = device.root() + "/victim";
    device.writeHostFile("/victim", "precious");
    for (const char* path : {kEnableFlagPath, kPreferencePath}) {
        SCOPED_TRACE(path);
        fs::remove_all(device.host(path));
        fs::create_symlink(victim, device.host(path));
        if (std::string(path) == kEnableFlagPath)
            EXPECT_TRUE(platform::FileManager::createFile(path));
        else
            EXPECT_TRUE(platform::writePropertyListFile(path, Value(Dictionary{{"LockSelf", Value(true)}})));
        struct stat st {};
        ASSERT_EQ(::lstat(device.host(path).c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode)) << "the link is replaced by the file";
        EXPECT_EQ(device.readHostFile("/victim"), "precious");
    }
    struct stat st {};
    ASSERT_EQ(::stat(device.host(kPreferencePath).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the preference file is owner-only";
    ASSERT_EQ(::stat(device.host(kEnableFlagPath).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u) << "the flag file has default attributes";
    // A link at the staging copy's target is replaced too.
    fs::create_symlink(victim, device.host("/staged"));
    device.writeHostFile("/source", "catalogue");
    EXPECT_TRUE(sim::HostFiles::copyRegularFile(device.host("/source"), device.host("/staged")));
    EXPECT_EQ(device.readHostFile("/victim"), "precious");
    EXPECT_EQ(device.readHostFile("/staged"), "catalogue");
}

TEST_F(HostileFileTest, FoldersTheDeviceMakesAreNotWritableByOthers) {
    mode_t old = ::umask(0);
    bool made = platform::FileManager::createDirectory("/var/mobile/Library/Made/Deeper");
    ::umask(old);
    ASSERT_TRUE(made);
    for (const char* path : {"/var/mobile/Library/Made", "/var/mobile/Library/Made/Deeper"}) {
        struct stat st {};
        ASSERT_EQ(::stat(device.host(path).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0022, 0u) << path;
    }
}

} // namespace
} // namespace corvane::testing
