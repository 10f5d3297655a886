// Text set as the tablet sets it: labels made for the tablet's Helvetica fit
// their frames in the system font, a tile's name shrinks to its width, and a
// line cut short ends in an ellipsis that Pango measured.

#include "platform/uikit/Typesetter.h"

#include <gtest/gtest.h>

namespace corvane::testing {
namespace {

using platform::Font;
using platform::LineBreakMode;
using platform::Typesetter;

TEST(TypesetterTest, LabelsMadeForTheTabletFitTheirFrames) {
    struct Case {
        const char* text;
        Font font;
        double width;
    };
    // The empty launch page's label (320 wide), home page rows beside their
    // switch in the portrait pane, and the locked list's longest state (179).
    for (const Case& c : {Case{"No Hidden Applications", Font{26, true}, 320},
                          Case{"All Locked Applications", Font{17, true}, 388 - 12 - 24 - 12},
                          Case{"Ask for Password", Font{17, true}, 388 - 12 - 79 - 8 - 12},
                          Case{"Game Center", Font{20, true}, 179}}) {
        Typesetter::Line line = Typesetter::line(c.text, c.font, c.width);
        EXPECT_EQ(line.shown, c.text) << "drawn whole in " << c.width << " points";
        EXPECT_LE(line.width, c.width) << c.text;
        EXPECT_EQ(line.unknownGlyphs, 0) << c.text;
    }
}

TEST(TypesetterTest, ATileNameShrinksToItsWidthAndALineCutEndsInAnEllipsis) {
    const Font tile{12, true};
    const std::string name = "Extraordinarily Long Application Name";
    double size = Typesetter::fittingSize(name, tile, 72, 6);
    EXPECT_LT(size, 12);
    EXPECT_GE(size, 6);
    EXPECT_EQ(Typesetter::fittingSize("Mail", tile, 72, 6), 12) << "a name that fits keeps its size";
    if (size > 6) {
        EXPECT_LE(Typesetter::width(name, Font{size, true}), 72);
    }

    Typesetter::Line cut = Typesetter::line(name, Font{20, true}, 100);
    ASSERT_GE(cut.shown.size(), 3u);
    EXPECT_EQ(cut.shown.substr(cut.shown.size() - 3), "\xE2\x80\xA6");
    EXPECT_LE(cut.width, 100);
    EXPECT_EQ(Typesetter::line(name, Font{20, true}, 100, LineBreakMode::Clip).shown.find("\xE2\x80\xA6"), std::string::npos)
        << "clipping adds no ellipsis";
    EXPECT_EQ(Typesetter::line("First line\nsecond", Font{17, false}).shown, "First line") << "one line only";
    // Bytes that are no UTF-8 are drawn as replacement characters, never refused.
    EXPECT_FALSE(Typesetter::line("Bad \xFF\xFE name", Font{17, false}).shown.empty());
}

} // namespace
} // namespace corvane::testing
