// Applications named in Japanese, in Arabic and with an emoji: the grid's
// tiles and the locked list draw their names whole, and Pango found a glyph in
// the system font or its fallbacks for every character (no unknown-glyph boxes).

#include "platform/foundation/PropertyList.h"
#include "platform/uikit/Typesetter.h"
#include "support/DriverScriptTest.h"
#include "support/SimScripts.h"

#include <gtest/gtest.h>

#include <fstream>

namespace corvane::testing {
namespace {

using platform::Array;
using platform::Dictionary;
using platform::Font;
using platform::Typesetter;
using platform::Value;

struct Name {
    const char* text;
    const char* bundle;
};
const Name kNames[] = {
    {"\xE5\x86\x99\xE7\x9C\x9F", "jp.example.shashin"},                   // 写真, "photograph"
    {"\xD8\xA7\xD9\x84\xD8\xB5\xD9\x88\xD8\xB1", "sa.example.alsuwar"},   // الصور, "the pictures"
    {"Games \xF0\x9F\x8E\xAE", "com.example.games"},                      // a video game emoji
};

class WorldNamesTest : public DriverScriptTest {};

TEST_F(WorldNamesTest, TilesAndTheLockedListDrawEveryCharacter) {
    Array records;
    for (const auto& n : kNames)
        records.push_back(Value(Dictionary{{"AppName", n.text}, {"BundleID", n.bundle}, {"IsFolder", false}}));
    std::string catalogue = device.root() + "/world.plist";
    std::ofstream(catalogue, std::ios::binary) << platform::serializePropertyList(Value(Dictionary{{"ApplicationData", records}}));
    auto driver = makeDriver(catalogue);
    ASSERT_EQ(run(*driver, std::string(kFirstSetupScript) + "tap \"All Applications\"\nwait 2\n", {"ERROR"}), "");

    // The tiles, in the tile's font (bold 12, shrunk to its width).
    std::string tiles = run(*driver, "frames\n", {"tile "});
    for (const auto& n : kNames) {
        SCOPED_TRACE(n.bundle);
        EXPECT_NE(tiles.find(std::string("tile \"") + n.text + "\""), std::string::npos) << tiles;
        EXPECT_EQ(Typesetter::line(n.text, Font{12, true}).unknownGlyphs, 0);
    }

    // The locked list, in its rows' font (bold 20).
    std::string script;
    for (const auto& n : kNames) script += std::string("tap \"") + n.text + "\"\npress \"Lock\"\n";
    ASSERT_EQ(run(*driver, script + "wait 1\nback\ntap \"All Locked Applications\"\n", {"ERROR"}), "");
    std::string rows = run(*driver, "frames\n", {"row "});
    for (const auto& n : kNames) {
        SCOPED_TRACE(n.bundle);
        EXPECT_NE(rows.find(std::string("row \"") + n.text + "\""), std::string::npos) << rows;
        EXPECT_EQ(Typesetter::line(n.text, Font{20, true}).unknownGlyphs, 0);
    }
    // A character no font has is counted, so the checks above can fail.
    EXPECT_GT(Typesetter::line("\xF3\xB0\x80\x80", Font{20, true}).unknownGlyphs, 0); // a private-use character
    ASSERT_EQ(run(*driver, "tap \"Done\"\n", {"ERROR"}), "");
    leave(*driver);
}

} // namespace
} // namespace corvane::testing
