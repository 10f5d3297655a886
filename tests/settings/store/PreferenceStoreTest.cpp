/*
 * Tests PreferenceStore against the preference file on a test device: how getObjectWithKey reads a
 * key as a boolean or as the stored object, how writeDictToSave merges its entries into the file,
 * and how removeObjectForMyKey and writeTempLockApps change it. Each store call reads the file
 * anew, so a file replaced from outside is what the next call starts from. A file the store cannot
 * read as a dictionary is left byte for byte as it was by each of the three writers. The fixture
 * reads and writes the file through the platform property-list calls, bypassing the store, and a
 * Python plistlib peer checks the file from outside.
 */
#include "settings/store/PreferenceStore.h"

#include "platform/foundation/FileManager.h"
#include "platform/foundation/PropertyList.h"
#include "support/PythonPeer.h"
#include "support/TestDevice.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using corvane::PreferenceStore;
using corvane::kPreferencePath;
using platform::Array;
using platform::Dictionary;
using platform::Value;

class PreferenceStoreTest : public corvane::testing::DeviceTest {
protected:
    std::optional<Dictionary> file() const { return platform::readDictionaryFile(kPreferencePath); }
    bool fileExists() const { return platform::FileManager::fileExists(kPreferencePath); }
    // Writes the file directly, bypassing the store, to set up the state a test starts from.
    void writeFile(const Dictionary& d) const { ASSERT_TRUE(platform::writePropertyListFile(kPreferencePath, Value(d))); }
    // isBool selects the boolean read, which turns a missing value into false. The default returns
    // the stored object.
    Value get(const std::string& key, bool isBool = false) const { return PreferenceStore::getObjectWithKey(key, isBool); }

    // What an owner's device holds after setup and a few changes, plus keys the
    // home-screen companion keeps for itself, which the system never writes.
    static Dictionary lived() {
        // Besides the keys the store writes, the dictionary holds a date and a nested dictionary
        // with raw data, so merges have to carry non-string types through unchanged.
        return Dictionary{
            {"FirstOpened", "Approved"},
            {"UniversalPassword", "2468"},
            {"ShowNumbers", true},
            {"CustomPasswords", Array{"2468", "1111"}},
            {"Identifiers", Array{Dictionary{{"BundleID", "com.apple.mobileslideshow"}, {"Password", "2468"}, {"IsFolder", false}}}},
            {"HiddenApplications", Array{}},
            {"EnforcerLastUnlock", platform::Date{700000000}},
            {"EnforcerState", Dictionary{{"Blob", platform::Data{{1, 2, 3}}}, {"Count", 3}}},
        };
    }
};

TEST_F(PreferenceStoreTest, UnwrittenKeyReadsFalseAsBooleanAndAbsentAsObject) {
    // Six ways for the key to be missing, from no file at all to a file whose root is an array.
    // Every one must read the same way.
    struct State {
        const char* name;
        std::function<void()> prepare;
    } states[] = {
        {"no file", [] {}},
        {"empty file", [&] { device.writeHostFile(kPreferencePath, ""); }},
        {"empty dictionary", [&] { writeFile({}); }},
        {"other keys only", [&] { writeFile(lived()); }},
        {"damaged file", [&] { device.writeHostFile(kPreferencePath, "<?xml version=\"1.0\"?><plist><dict><key>LockSelf"); }},
        {"array root", [&] { ASSERT_TRUE(platform::writePropertyListFile(kPreferencePath, Array{"LockSelf"})); }},
    };
    for (const auto& state : states) {
        SCOPED_TRACE(state.name);
        // Removing the file first gives the "no file" state and clears whatever the previous state
        // left.
        platform::FileManager::removeItem(kPreferencePath);
        state.prepare();
        Value asBool = get("LockSelf", true);
        // The boolean read returns a real boolean false, not an absent value.
        EXPECT_TRUE(asBool.isBoolean());
        EXPECT_EQ(asBool, Value(false));
        EXPECT_TRUE(get("LockSelf").isAbsent());
        // No key at all reads as nothing, even as a boolean.
        EXPECT_TRUE(PreferenceStore::getObjectWithKey(std::nullopt, true).isAbsent());
        EXPECT_TRUE(PreferenceStore::getObjectWithKey(std::nullopt, false).isAbsent());
    }
}

TEST_F(PreferenceStoreTest, BooleanReadTakesTheStoredValuesTruth) {
    // The cases show the truth the boolean read takes from each stored value. Numbers are true
    // unless zero. Strings are true for YES, yes, true or text read as a non-zero number such as "
    // +7", "007" and "2468", and false for "NO", "-0", "abc" and the empty string. Lists,
    // dictionaries, data and dates are false.
    struct Case {
        Value stored;
        bool truth;
    } cases[] = {
        {true, true}, {false, false}, {1, true}, {0, false}, {-1, true}, {0.5, true}, {0.0, false},
        {"YES", true}, {"yes", true}, {"true", true}, {"1", true}, {"  +7", true}, {"007", true},
        {"NO", false}, {"0", false}, {"", false}, {"-0", false}, {"abc", false}, {"2468", true},
        {Array{true}, false}, {Dictionary{{"a", true}}, false}, {platform::Data{{1}}, false}, {platform::Date{5}, false},
    };
    for (const auto& c : cases) {
        // Strings are traced in quotes so that an empty or space-led value stays visible.
        SCOPED_TRACE(c.stored.isString() ? "\"" + *c.stored.asString() + "\"" : c.stored.description());
        writeFile({{"LockSelf", c.stored}});
        EXPECT_EQ(get("LockSelf", true), Value(c.truth));
        EXPECT_EQ(get("LockSelf"), c.stored); // the object read hands the value back as stored
    }
}

TEST_F(PreferenceStoreTest, FirstWriteCreatesTheFileWithOnlyTheGivenEntriesOwnerOnly) {
    // The new file holds exactly these three entries and nothing else.
    EXPECT_TRUE(PreferenceStore::writeDictToSave(Dictionary{{"FirstOpened", "Approved"}, {"Version", "1.0"}, {"LockSelf", true}}));
    ASSERT_TRUE(file());
    EXPECT_EQ(*file(), (Dictionary{{"FirstOpened", "Approved"}, {"Version", "1.0"}, {"LockSelf", true}}));
    struct stat st {};
    ASSERT_EQ(::stat(device.host(kPreferencePath).c_str(), &st), 0);
    // The 07777 mask keeps the setuid, setgid and sticky bits as well as the permissions, so any
    // extra bit fails the 0600 check.
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    // An empty dictionary still makes a (empty) file; a missing one does nothing.
    platform::FileManager::removeItem(kPreferencePath);
    // A missing dictionary returns false and creates no file. An empty dictionary returns true and
    // leaves an empty dictionary in the file.
    EXPECT_FALSE(PreferenceStore::writeDictToSave(std::nullopt));
    EXPECT_FALSE(fileExists());
    EXPECT_TRUE(PreferenceStore::writeDictToSave(Dictionary{}));
    EXPECT_EQ(file(), Dictionary{});
}

TEST_F(PreferenceStoreTest, WriteReplacesItsKeysAndLeavesEveryOtherKeyAlone) {
    writeFile(lived());
    // Two keys are replaced and one is added. Every other entry of lived(), including the date and
    // the data, must come out unchanged.
    PreferenceStore::writeDictToSave(Dictionary{{"UniversalPassword", "1357"}, {"ShowNumbers", false}, {"LockWiggle", true}});
    Dictionary expected = lived();
    expected["UniversalPassword"] = "1357";
    expected["ShowNumbers"] = false;
    expected["LockWiggle"] = true;
    EXPECT_EQ(file(), expected);
}

TEST_F(PreferenceStoreTest, NothingIsHeldBetweenCalls) {
    PreferenceStore::writeDictToSave(Dictionary{{"LockSelf", true}});
    PreferenceStore::writeDictToSave(Dictionary{{"FastLock", false}});
    EXPECT_EQ(get("LockSelf", true), Value(true));
    EXPECT_EQ(get("FastLock"), Value(false));

    // Another process replaces the file: the next read and write start from its contents.
    writeFile({{"DelayLock", true}});
    EXPECT_TRUE(get("LockSelf").isAbsent());
    PreferenceStore::writeDictToSave(Dictionary{{"NoEnterButton", true}});
    // The result holds DelayLock from the replaced file plus the new key. LockSelf and FastLock,
    // written earlier, are gone.
    EXPECT_EQ(file(), (Dictionary{{"DelayLock", true}, {"NoEnterButton", true}}));
}

TEST_F(PreferenceStoreTest, RemoveTakesOutOneKeyAndNeverCreatesTheFile) {
    // Removing a key when there is no file must not create one.
    PreferenceStore::removeObjectForMyKey("LaunchThenDeleteAppID");
    EXPECT_FALSE(fileExists());

    Dictionary start = lived();
    start["LaunchThenDeleteAppID"] = "com.apple.mobilenotes";
    writeFile(start);
    PreferenceStore::removeObjectForMyKey("LaunchThenDeleteAppID");
    EXPECT_EQ(file(), lived());
    // Removing a key that is not there, or passing no key at all, leaves the file as it is.
    PreferenceStore::removeObjectForMyKey("NeverWritten");
    PreferenceStore::removeObjectForMyKey(std::nullopt);
    EXPECT_EQ(file(), lived());
}

TEST_F(PreferenceStoreTest, TempLockAppsRecordsTheLastChange) {
    // A missing list writes nothing and creates no file.
    PreferenceStore::writeTempLockApps(std::nullopt, true);
    EXPECT_FALSE(fileExists());

    // The list is stored as given, duplicates included, together with TempUnlock.
    PreferenceStore::writeTempLockApps(Array{"com.apple.camera", "com.apple.camera", "Games"}, false);
    EXPECT_EQ(file(), (Dictionary{{"TempUnlock", false}, {"TempAppCheck", Array{"com.apple.camera", "com.apple.camera", "Games"}}}));

    writeFile(lived());
    // An empty list still replaces TempAppCheck and sets TempUnlock, and the other keys stay.
    PreferenceStore::writeTempLockApps(Array{}, true);
    Dictionary expected = lived();
    expected["TempUnlock"] = true;
    expected["TempAppCheck"] = Array{};
    EXPECT_EQ(file(), expected);
}

TEST_F(PreferenceStoreTest, DamagedFileIsNeverReplaced) {
    std::string binary = platform::serializePropertyList(Value(lived()), platform::PropertyListFormat::Binary);
    // Each damage is a file the store cannot read as a dictionary: empty, not a property list, cut
    // short, with an array root, all NUL bytes, or holding a string of 9u << 20, which is
    // 9,437,184 characters.
    struct Damage {
        const char* name;
        std::string bytes;
    } damages[] = {
        {"empty", ""},
        {"garbage", "not a property list at all\n"},
        {"truncated XML", platform::serializePropertyList(Value(lived())).substr(0, 200)},
        {"truncated binary", binary.substr(0, binary.size() - 10)},
        {"array root", platform::serializePropertyList(Value(Array{Value(lived())}))},
        {"NUL bytes", std::string(64, '\0')},
        {"oversize", platform::serializePropertyList(Value(Dictionary{{"Blob", std::string(9u << 20, 'x')}}))},
    };
    // writeDictToSave must return false. The other two writers are judged only by what they leave
    // in the file.
    struct Operation {
        const char* name;
        std::function<void()> run;
    } operations[] = {
        {"writeDictToSave", [] { EXPECT_FALSE(PreferenceStore::writeDictToSave(Dictionary{{"UniversalPassword", "1234"}})) << "reports that nothing was saved"; }},
        {"removeObjectForMyKey", [] { PreferenceStore::removeObjectForMyKey("UniversalPassword"); }},
        {"writeTempLockApps", [] { PreferenceStore::writeTempLockApps(Array{"com.apple.camera"}, false); }},
    };
    for (const auto& damage : damages) {
        device.writeHostFile(kPreferencePath, damage.bytes);
        for (const auto& op : operations) {
            op.run();
            // Comparing inside EXPECT_TRUE keeps a failure from printing the file contents, which
            // run to megabytes in the oversize case.
            EXPECT_TRUE(device.readHostFile(kPreferencePath) == damage.bytes) << damage.name << " after " << op.name;
        }
        // readAll gives nothing for every damaged file.
        EXPECT_TRUE(PreferenceStore::readAll().empty()) << damage.name;
    }
}

TEST_F(PreferenceStoreTest, PeersReadWhatTheStoreWritesAndKeepTheirKeys) {
    CORVANE_REQUIRE_PYTHON();
    // The companion's own binary file, with keys the system never writes.
    auto made = corvane::testing::runPython(device.root(), R"(
import plistlib, sys
prefs = {"UniversalPassword": "2468", "EnforcerCounters": [1, 2, 3], "EnforcerFlag": True, "LaunchThenDeleteAppID": "x"}
with open(sys.argv[1], "wb") as f:
    plistlib.dump(prefs, f, fmt=plistlib.FMT_BINARY)
)",
                                            {device.host(kPreferencePath)});
    ASSERT_EQ(made.status, 0) << made.output;
    // The store reads the binary file that plistlib wrote.
    EXPECT_EQ(get("UniversalPassword"), Value("2468"));

    // A password typed with a control character must not make the file unreadable
    // to the companions: it would unlock everything.
    PreferenceStore::writeDictToSave(Dictionary{{"UniversalPassword", "24\x01" "68"}, {"SafetyWord", "r\xC3\xA9sum\xC3\xA9"}});
    PreferenceStore::writeTempLockApps(Array{"com.apple.camera"}, true);
    PreferenceStore::removeObjectForMyKey("LaunchThenDeleteAppID");

    // plistlib must see the control-character password and the UTF-8 safety word as written, keep
    // the extra keys, find TempUnlock and TempAppCheck added, and find LaunchThenDeleteAppID
    // removed.
    auto read = corvane::testing::runPython(device.root(), R"(
import plistlib, sys
with open(sys.argv[1], "rb") as f:
    prefs = plistlib.load(f)
expected = {"UniversalPassword": "24\x0168", "SafetyWord": "r\u00e9sum\u00e9", "EnforcerCounters": [1, 2, 3],
            "EnforcerFlag": True, "TempUnlock": True, "TempAppCheck": ["com.apple.camera"]}
print("ok" if prefs == expected else repr(prefs))
)",
                                            {device.host(kPreferencePath)});
    EXPECT_EQ(read.status, 0) << read.output;
    EXPECT_EQ(read.output, "ok\n");
}
