/*
 * Tests the readers that take one field out of a record value and the helper that keeps the
 * dictionaries of a list. A missing field, a field of another type and a record that is no
 * dictionary all read as absent: nullptr for a string, false for a bool, an empty vector for a
 * string list. The last test writes a preference file with wrongly typed lists and reads them back
 * through PreferenceStore.
 */
#include "settings/store/Records.h"

#include "platform/foundation/PropertyList.h"
#include "settings/store/PreferenceStore.h"
#include "support/TestDevice.h"

#include <gtest/gtest.h>

using namespace corvane;
using platform::Array;
using platform::Dictionary;
using platform::Value;

TEST(RecordsTest, FieldsOfTheWrongTypeReadAsAbsent) {
    // Every field but AppName holds a type its reader should reject. BundleID is a number,
    // IconPath an array and IsFolder a string, which boolField still reads as true, and BundleIDs
    // mixes strings with other values.
    Value record = Dictionary{
        {"BundleID", 42},
        {"AppName", "Photos"},
        {"IconPath", Array{"/x.png"}},
        {"IsFolder", "YES"},
        {"BundleIDs", Array{"com.apple.camera", 7, Dictionary{}, "com.apple.mobileslideshow"}},
    };
    EXPECT_EQ(stringField(record, kBundleID), nullptr);
    EXPECT_EQ(stringField(record, kIconPath), nullptr);
    // kPassword is not in the record at all, so absence and a wrong type give the same nullptr.
    EXPECT_EQ(stringField(record, kPassword), nullptr);
    ASSERT_NE(stringField(record, kAppName), nullptr);
    EXPECT_EQ(*stringField(record, kAppName), "Photos");
    EXPECT_TRUE(boolField(record, kIsFolder)); // the platform's truth of "YES"
    EXPECT_FALSE(boolField(record, "Missing"));
    // Only the string elements survive, in their order; the number 7 and the empty dictionary are
    // dropped rather than turned into text.
    EXPECT_EQ(stringsField(record, kBundleIDs), (std::vector<std::string>{"com.apple.camera", "com.apple.mobileslideshow"}));
    EXPECT_TRUE(stringsField(record, kAppName).empty());

    // A record that is no dictionary at all has no fields.
    for (const Value& notARecord : {Value("com.apple.camera"), Value(Array{record}), Value()}) {
        EXPECT_EQ(stringField(notARecord, kBundleID), nullptr);
        EXPECT_FALSE(boolField(notARecord, kIsFolder));
        EXPECT_TRUE(stringsField(notARecord, kBundleIDs).empty());
    }
}

TEST(RecordsTest, ListsKeepOnlyTheirDictionaries) {
    Value entry = makeLockEntry("com.apple.camera", "2468", false);
    EXPECT_EQ(entry, Value(Dictionary{{"BundleID", "com.apple.camera"}, {"Password", "2468"}, {"IsFolder", false}}));
    Value folder = makeLockEntry("Games", "2468", true);

    // Strings, numbers and nested arrays are skipped, even an array that holds a valid entry, and
    // the two dictionaries keep their order.
    Value mixed = Array{entry, "com.apple.camera", 3, Array{entry}, folder};
    EXPECT_EQ(dictionariesOf(mixed), (std::vector<Value>{entry, folder}));
    for (const Value& notAList : {Value("Identifiers"), Value(entry), Value(), Value(Array{})})
        EXPECT_TRUE(dictionariesOf(notAList).empty());
}

class StoredRecordsTest : public corvane::testing::DeviceTest {};

TEST_F(StoredRecordsTest, WrongTypesInTheFileReadAsNoEntries) {
    // A hand-edited file: the list is a string, the hidden list a dictionary.
    ASSERT_TRUE(platform::writePropertyListFile(kPreferencePath, Dictionary{{"Identifiers", "com.apple.camera"},
                                                                           {"HiddenApplications", Dictionary{{"AppName", "Notes"}}}}));
    EXPECT_TRUE(dictionariesOf(PreferenceStore::getObjectWithKey(std::string("Identifiers"), false)).empty());
    EXPECT_TRUE(dictionariesOf(PreferenceStore::getObjectWithKey(std::string("HiddenApplications"), false)).empty());
    EXPECT_TRUE(dictionariesOf(PreferenceStore::getObjectWithKey(std::string("Missing"), false)).empty());
}
