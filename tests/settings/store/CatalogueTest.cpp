// The provider's catalogue as every reader sees it: damaged or odd files read as
// no records, records of the wrong kind are skipped, and each reader's selection
// and order.

#include "support/TestDevice.h"

#include "platform/foundation/PropertyList.h"
#include "settings/store/Catalogue.h"
#include "settings/store/Records.h"

namespace {

using corvane::Catalogue;
using platform::Array;
using platform::Dictionary;
using platform::Value;

// Builds one catalogue record with the four keys the readers use. IconPath is derived from the
// identifier, so app("Mail", "m") gives "/icons/m.png", and IsFolder defaults to false.
Value app(const std::string& name, const std::string& id, bool folder = false) {
    return Value(Dictionary{{"AppName", name}, {"BundleID", id}, {"IconPath", "/icons/" + id + ".png"},
                            {"IsFolder", folder}});
}

std::vector<std::string> names(const Array& records) {
    std::vector<std::string> out;
    for (const auto& r : records) {
        const std::string* n = corvane::stringField(r, "AppName");
        out.push_back(n ? *n : "<none>");
    }
    return out;
}

class CatalogueTest : public corvane::testing::DeviceTest {
protected:
    // Stores the records under ApplicationData in a property list at kCataloguePath, the shape the
    // readers look for.
    void write(const Array& records) {
        ASSERT_TRUE(platform::writePropertyListFile(corvane::kCataloguePath, Value(Dictionary{{"ApplicationData", records}})));
    }
};

TEST_F(CatalogueTest, FilesWithoutUsableRecordsReadAsNone) {
    struct Case {
        const char* what;
        std::optional<std::string> bytes; // none: no file at all
    };
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">";
    const Case cases[] = {
        {"missing file", std::nullopt},
        {"empty file", ""},
        {"not a property list", "hello, world"},
        {"truncated XML", head + "<dict><key>ApplicationData</key><array><dict>"},
        {"root is an array", head + "<array><dict><key>AppName</key><string>A</string></dict></array></plist>"},
        {"no ApplicationData", head + "<dict><key>Other</key><array/></dict></plist>"},
        {"ApplicationData is a string", head + "<dict><key>ApplicationData</key><string>x</string></dict></plist>"},
        {"empty ApplicationData", head + "<dict><key>ApplicationData</key><array/></dict></plist>"},
        {"only records of the wrong kind",
         head + "<dict><key>ApplicationData</key><array><string>Notes</string><integer>3</integer><array/></array>"
                "</dict></plist>"},
    };
    // Each case deletes the file first, so one case's file never carries into the next. exists()
    // only reports that a file is present, even an empty or damaged one, while every reader
    // returns nothing for all of these cases.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(device.host(corvane::kCataloguePath).c_str());
        if (c.bytes) device.writeHostFile(corvane::kCataloguePath, *c.bytes);
        EXPECT_EQ(Catalogue::exists(), c.bytes.has_value());
        EXPECT_TRUE(Catalogue::applicationData().empty());
        EXPECT_TRUE(Catalogue::gridRecords().empty());
        EXPECT_TRUE(Catalogue::unlockAllBundleIDs().empty());
        EXPECT_FALSE(Catalogue::recordForBundleID("com.apple.mobilenotes"));
        // Value() is an absent hide list. With no usable catalogue records either, the result is
        // empty.
        EXPECT_TRUE(Catalogue::hideRecords(Value()).empty());
    }
}

TEST_F(CatalogueTest, SkipsRecordsThatAreNoDictionariesAndReadsWrongTypedKeysAsAbsent) {
    Dictionary oddName{{"AppName", 42}, {"BundleID", "com.odd"}};
    Dictionary oddID{{"AppName", "Mail"}, {"BundleID", Array{Value("com.apple.mobilemail")}}};
    // The string and the integer are dropped because they are not dictionaries. oddName and oddID
    // stay as records, each with one field of the wrong type.
    write({Value("stray"), app("Notes", "com.apple.mobilenotes"), Value(7), Value(oddName), Value(oddID)});

    Array records = Catalogue::applicationData();
    EXPECT_EQ(names(records), (std::vector<std::string>{"Notes", "<none>", "Mail"}));
    // A name that is no text sorts as no name; an identifier that is no text matches nothing.
    EXPECT_EQ(names(Catalogue::gridRecords()), (std::vector<std::string>{"<none>", "Mail", "Notes"}));
    // oddName still gives "com.odd" because only its name has the wrong type. oddID's list
    // identifier is left out, and the lookup below does not find it by the text inside the list
    // either.
    EXPECT_EQ(Catalogue::unlockAllBundleIDs(), (std::vector<std::string>{"com.apple.mobilenotes", "com.odd"}));
    EXPECT_FALSE(Catalogue::recordForBundleID("com.apple.mobilemail"));
}

TEST_F(CatalogueTest, GridSortsByCharacterCodeAndKeepsFolders) {
    // Grid order compares character codes: capitals come before small letters, and "Écran", whose
    // first character's code is above the ASCII letters, sorts last. The folder Games stays in the
    // grid, and lockAllRecords keeps the order of the file.
    write({app("apple", "a"), app("Zoo", "z"), app("Games", "Games", true), app("iBooks", "com.apple.iBooks"),
           app("Écran", "e"), app("Mail", "m")});
    EXPECT_EQ(names(Catalogue::gridRecords()),
              (std::vector<std::string>{"Games", "Mail", "Zoo", "apple", "iBooks", "Écran"}));
    EXPECT_EQ(names(Catalogue::lockAllRecords()), (std::vector<std::string>{"apple", "Zoo", "Games", "iBooks", "Écran", "Mail"}));
}

TEST_F(CatalogueTest, BinaryCatalogueIsReadLikeXml) {
    Dictionary root{{"ApplicationData", Array{app("Safari", "com.apple.mobilesafari")}}};
    // The catalogue is written as a binary property list, which the reader must accept as well as
    // XML.
    device.writeHostFile(corvane::kCataloguePath, platform::serializePropertyList(Value(root), platform::PropertyListFormat::Binary));
    EXPECT_EQ(names(Catalogue::gridRecords()), (std::vector<std::string>{"Safari"}));
}

TEST_F(CatalogueTest, LockedCustomAndHideReadersSelectTheirRecords) {
    Value notes = app("Notes", "com.apple.mobilenotes");
    Value mail = app("Mail", "com.apple.mobilemail");
    Value cydia = app("Cydia", "com.saurik.Cydia");
    Value games = app("Games", "Games", true);
    write({notes, mail, cydia, games, app("Settings", "com.apple.Preferences"), app("Notes", "com.other.notes")});

    // "junk" is not a lock entry and is skipped, and Games is locked as a folder. The rows come
    // back sorted by name.
    Array identifiers{corvane::makeLockEntry("com.apple.mobilenotes", "1234", false),
                      corvane::makeLockEntry("com.apple.mobilenotes", "9999", false), Value("junk"),
                      corvane::makeLockEntry("Games", "1234", true)};
    // One row per lock entry: Notes is locked twice, and only the first record of
    // an identifier counts.
    EXPECT_EQ(names(Catalogue::lockedRecords(Value(identifiers))), (std::vector<std::string>{"Games", "Notes", "Notes"}));
    // A lock list that is not a list gives no rows.
    EXPECT_TRUE(Catalogue::lockedRecords(Value("not a list")).empty());

    ASSERT_TRUE(Catalogue::recordForBundleID("com.apple.mobilemail"));
    EXPECT_EQ(*Catalogue::recordForBundleID("com.apple.mobilemail"), mail);

    // Hidden records come back even when the provider no longer lists them, once each.
    Value gone = app("Chess", "com.zelt.demo.chess");
    Array hidden{gone, mail, Value(3)};
    // Chess is not in the catalogue but still comes back, and the integer 3 is skipped. The result
    // is sorted by name and also holds both catalogue records named Notes.
    EXPECT_EQ(names(Catalogue::hideRecords(Value(hidden))), (std::vector<std::string>{"Chess", "Mail", "Notes", "Notes"}));

    // Records are the same only when whole: a hidden record of a listed name with
    // other fields is its own, one listed twice comes back once, a nameless one too.
    Value otherMail = app("Mail", "com.other.mail");
    Value nameless(Dictionary{{"BundleID", "com.nameless"}});
    Array twice{otherMail, gone, otherMail, nameless, gone, nameless};
    Array records = Catalogue::hideRecords(Value(twice));
    EXPECT_EQ(names(records), (std::vector<std::string>{"<none>", "Chess", "Mail", "Mail", "Notes", "Notes"}));
    // Of the two Mail rows, the second is the hidden otherMail, which differs from the catalogue's
    // mail in BundleID and IconPath.
    EXPECT_EQ(records[3], otherMail);
}

} // namespace
