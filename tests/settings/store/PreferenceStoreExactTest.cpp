// The store never writes a file its own reader refuses, and a rewrite leaves
// every value it did not write exactly as it stood.

#include "settings/store/Catalogue.h"
#include "settings/store/PreferenceStore.h"

#include "platform/foundation/PropertyList.h"
#include "sim/Driver.h"
#include "support/PythonPeer.h"
#include "support/TestDevice.h"

#include <gtest/gtest.h>

#include <sstream>

using corvane::PreferenceStore;
using corvane::kPreferencePath;
using platform::Array;
using platform::Dictionary;
using platform::Value;

namespace {

// kXmlHead and kXmlTail wrap hand-written entries in an XML property list with a dictionary root,
// so a test controls the exact bytes the store has to read.
const std::string kXmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
const std::string kXmlTail = "</dict>\n</plist>\n";
// The bytes the store puts in place of text that is not UTF-8. The tests compare against this
// constant instead of spelling the bytes out.
const std::string kReplacement = "\xEF\xBF\xBD";

} // namespace

class PreferenceStoreExactTest : public corvane::testing::DeviceTest {
protected:
    // Reads through the platform reader, not the store. nullopt means the file cannot be read as a
    // dictionary.
    std::optional<Dictionary> file() const { return platform::readDictionaryFile(kPreferencePath); }

    // Returns without checking anything when Python is not available. Otherwise it pastes
    // expectedPython into a script as a Python expression, loads the file with plistlib, and
    // prints "ok" on equality or else the repr of what was read, so a mismatch shows in the
    // failure message.
    void expectPlistlibReads(const std::string& expectedPython) {
        if (!corvane::testing::pythonAvailable()) return;
        auto run = corvane::testing::runPython(device.root(), R"(
import datetime, plistlib, sys
prefs = plistlib.load(open(sys.argv[1], "rb"))
expected = )" + expectedPython + R"(
print("ok" if prefs == expected else repr(prefs))
)",
                                               {device.host(kPreferencePath)});
        EXPECT_EQ(run.output, "ok\n");
    }
};

TEST_F(PreferenceStoreExactTest, TextThatIsNotUtf8FromACommandIsStoredAsReplacementCharacters) {
    sim::SimDeviceOptions options;
    options.folder = device.root();
    sim::Driver driver(options);
    // The literal is split after \xFF because a hex escape takes every hex digit that follows, and
    // written together it would swallow "ab". The 2468 set by the command is read back below as an
    // integer, not as text.
    std::istringstream in("store set UniversalPassword 2468\nstore set Name \xFF" "ab\nstore get Name\n");
    std::ostringstream out, err;
    ASSERT_EQ(driver.runScript(in, "test.script", out, err), 0) << err.str();
    EXPECT_EQ(out.str(), kReplacement + "ab\n");
    ASSERT_TRUE(file());
    EXPECT_EQ((*file())["Name"], Value(kReplacement + "ab"));
    EXPECT_EQ(PreferenceStore::getObjectWithKey(std::string("UniversalPassword"), false), Value(2468));
    expectPlistlibReads(R"({"UniversalPassword": 2468, "Name": "\ufffdab"})");
}

TEST_F(PreferenceStoreExactTest, ACatalogueRecordThatIsNotUtf8LocksAndTheFileStaysReadable) {
    // The identifier begins with \xFF and the name ends with the overlong pair. The reader gives
    // one kReplacement per bad byte, so the two-byte pair becomes two replacements.
    device.writeHostFile(corvane::kCataloguePath,
                         kXmlHead + "<key>ApplicationData</key><array><dict><key>BundleID</key><string>\xFF" "com.example</string>"
                                    "<key>AppName</key><string>Odd \xC0\x80</string><key>IsFolder</key><false/></dict></array>\n" +
                             kXmlTail);
    Array records = corvane::Catalogue::applicationData();
    ASSERT_EQ(records.size(), 1u);
    const Value& id = records[0]["BundleID"];
    EXPECT_EQ(id, Value(kReplacement + "com.example"));
    EXPECT_EQ(records[0]["AppName"], Value("Odd " + kReplacement + kReplacement));

    // The identifier as read, replacements included, is then stored in a lock entry, and the file
    // must stay readable and hold it unchanged.
    PreferenceStore::writeDictToSave(Dictionary{{"UniversalPassword", "2468"}});
    PreferenceStore::writeDictToSave(
        Dictionary{{"Identifiers", Array{Dictionary{{"BundleID", id}, {"Password", "2468"}, {"IsFolder", false}}}}});
    ASSERT_TRUE(file());
    EXPECT_EQ(PreferenceStore::getObjectWithKey(std::string("UniversalPassword"), false), Value("2468"));
    EXPECT_EQ((*file())["Identifiers"], Value(Array{Dictionary{{"BundleID", id}, {"Password", "2468"}, {"IsFolder", false}}}));
}

TEST_F(PreferenceStoreExactTest, AValueTheFileCannotHoldIsRefusedBeforeTheFileIsTouched) {
    PreferenceStore::writeDictToSave(Dictionary{{"UniversalPassword", "2468"}});
    const std::string before = device.readHostFile(kPreferencePath);
    // The loop wraps the empty array 80 times, giving 81 levels of nesting.
    Value deep = Array{};
    for (int i = 0; i < 80; ++i) deep = Array{deep};
    struct Case {
        const char* name;
        Dictionary entries;
    } cases[] = {
        {"key with an overlong NUL", {{"\xC0\x80", "x"}}},
        {"text that is not UTF-8", {{"Name", "\xFF" "ab"}}},
        {"nesting past the limit", {{"Deep", deep}}},
        {"date out of range", {{"When", platform::Date{1e300}}}},
        {"absent inside a list", {{"TempAppCheck", Array{"a", Value()}}}},
    };
    // Each refused write returns false and leaves the file byte for byte as it was. A
    // writeTempLockApps call whose list holds an absent element is also refused without touching
    // the file.
    for (const auto& c : cases) {
        EXPECT_FALSE(PreferenceStore::writeDictToSave(c.entries)) << c.name;
        EXPECT_EQ(device.readHostFile(kPreferencePath), before) << c.name;
        PreferenceStore::writeTempLockApps(Array{"a", Value()}, true);
        EXPECT_EQ(device.readHostFile(kPreferencePath), before) << c.name;
    }
    EXPECT_EQ(PreferenceStore::getObjectWithKey(std::string("UniversalPassword"), false), Value("2468"));
}

TEST_F(PreferenceStoreExactTest, DeepXmlRewrittenInTheBinaryFormStaysReadable) {
    // The deepest nesting an XML file may hold, then a value that only the
    // binary form carries: the rewrite is binary, and reads back.
    std::string nested = "<key>Deep</key>";
    for (int i = 0; i < 64; ++i) nested += "<array>";
    for (int i = 0; i < 64; ++i) nested += "</array>";
    device.writeHostFile(kPreferencePath, kXmlHead + "<key>UniversalPassword</key><string>2468</string>" + nested + kXmlTail);
    ASSERT_TRUE(file());
    PreferenceStore::writeDictToSave(Dictionary{{"SafetyWord", "tab\x01"}});
    // rfind from position 0 can only match at the start, so this checks that the rewritten file
    // begins with the binary header bplist00.
    ASSERT_EQ(device.readHostFile(kPreferencePath).rfind("bplist00", 0), 0u);
    ASSERT_TRUE(file());
    EXPECT_EQ(PreferenceStore::getObjectWithKey(std::string("UniversalPassword"), false), Value("2468"));
    EXPECT_EQ(PreferenceStore::getObjectWithKey(std::string("SafetyWord"), false), Value("tab\x01"));
}

TEST_F(PreferenceStoreExactTest, RewriteLeavesValuesItNeverWroteAsTheyStood) {
    // Hex, trailing garbage, an integer too large for 64 bits and a date in a February that has no
    // 30th day, plus the two boundary dates and an integer with a leading zero.
    const std::string odd[] = {
        "<key>Octal</key><integer>010</integer>",
        "<key>Hex</key><integer>0x1F</integer>",
        "<key>Garbage</key><integer>12abc</integer>",
        "<key>Huge</key><integer>99999999999999999999999</integer>",
        "<key>First</key><date>0001-01-01T00:00:00Z</date>",
        "<key>Last</key><date>9999-12-31T23:59:59Z</date>",
        "<key>NoDay</key><date>2023-02-30T00:00:00Z</date>",
    };
    std::string body = "<key>UniversalPassword</key><string>2468</string>\n";
    for (const auto& entry : odd) body += entry + "\n";
    device.writeHostFile(kPreferencePath, kXmlHead + body + kXmlTail);

    // Writing an unrelated key makes the store rewrite the whole file, and the rewrite stays XML.
    PreferenceStore::writeDictToSave(Dictionary{{"LockSelf", true}});
    const std::string after = device.readHostFile(kPreferencePath);
    ASSERT_EQ(after.rfind("<?xml", 0), 0u);
    // "010" comes back as "<integer>10</integer>" because it reads as decimal ten and is written
    // back that way. The entries the store cannot read keep their original text.
    for (const auto& entry : {"<integer>0x1F</integer>", "<integer>12abc</integer>", "<integer>99999999999999999999999</integer>",
                              "<date>0001-01-01T00:00:00Z</date>", "<date>9999-12-31T23:59:59Z</date>",
                              "<date>2023-02-30T00:00:00Z</date>", "<integer>10</integer>"})
        EXPECT_NE(after.find(entry), std::string::npos) << entry << "\n" << after;

    // To the system the values it cannot hold are absent; the rest read as written.
    auto get = [](const char* key) { return PreferenceStore::getObjectWithKey(std::string(key), false); };
    for (const char* key : {"Hex", "Garbage", "Huge", "NoDay"}) {
        EXPECT_TRUE(get(key).isAbsent()) << key;
        // Read as a boolean, an absent value gives false.
        EXPECT_EQ(PreferenceStore::getObjectWithKey(std::string(key), true), Value(false)) << key;
    }
    EXPECT_EQ(get("Octal"), Value(10));
    // The first date reads back as kEarliestDate.
    EXPECT_EQ(get("First"), Value(platform::Date{platform::kEarliestDate}));
    EXPECT_EQ(get("UniversalPassword"), Value("2468"));
    EXPECT_EQ(get("LockSelf"), Value(true));

    // Removing a key keeps them too.
    PreferenceStore::removeObjectForMyKey(std::string("Octal"));
    EXPECT_NE(device.readHostFile(kPreferencePath).find("<integer>12abc</integer>"), std::string::npos);
}

TEST_F(PreferenceStoreExactTest, PeersBinaryValuesSurviveARewrite) {
    CORVANE_REQUIRE_PYTHON();
    // plistlib writes a binary file holding a string with a NUL in it, 2**64 - 1, a date with a
    // fractional second, and a date in year 1.
    auto made = corvane::testing::runPython(device.root(), R"(
import datetime, plistlib, sys
prefs = {"UniversalPassword": "2468", "Cut": "a\x00b", "Big": 2**64 - 1,
         "When": datetime.datetime(2001, 1, 1, 0, 0, 1, 250000), "Ancient": datetime.datetime(1, 1, 1)}
with open(sys.argv[1], "wb") as f:
    plistlib.dump(prefs, f, fmt=plistlib.FMT_BINARY)
)",
                                            {device.host(kPreferencePath)});
    ASSERT_EQ(made.status, 0) << made.output;
    // The expected string is built with an explicit length of 3. A plain literal would stop at the
    // NUL and give just "a".
    EXPECT_EQ(PreferenceStore::getObjectWithKey(std::string("Cut"), false), Value(std::string("a\0b", 3)));
    // Big reads as absent, yet the rewrite below must still keep it for plistlib.
    EXPECT_TRUE(PreferenceStore::getObjectWithKey(std::string("Big"), false).isAbsent());
    PreferenceStore::writeTempLockApps(Array{"com.apple.camera"}, false);
    // All five original values must come back exactly, next to the two keys that writeTempLockApps
    // adds.
    expectPlistlibReads(R"({"UniversalPassword": "2468", "Cut": "a\x00b", "Big": 2**64 - 1,
            "When": datetime.datetime(2001, 1, 1, 0, 0, 1, 250000), "Ancient": datetime.datetime(1, 1, 1),
            "TempUnlock": False, "TempAppCheck": ["com.apple.camera"]})");
}
