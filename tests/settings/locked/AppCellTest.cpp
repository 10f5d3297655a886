// The application row: one opaque drawing view a point shorter than the row,
// the four layouts, the name cut at the width of its state, badges at their
// natural size, and the colours of a highlighted or selected row.

#include "settings/locked/LockedFixture.h"

#include "platform/uikit/DrawingContext.h"
#include "settings/locked/AppCell.h"

namespace corvane::testing {
namespace {

using namespace platform;
using Op = DrawingContext::Operation;

// The locked-pages fixture is used only for its device set-up; every test builds its own row.
class AppCellTest : public LockedPagesTest {
protected:
    // The row is locked and custom but not warning, so a plain drawing holds the icon, the name
    // and two badges. The icon is a blank 57 by 57 surface with no file path.
    std::shared_ptr<AppCell> makeCell() {
        auto cell = std::make_shared<AppCell>(TableViewCellStyle::Default, "LockedAppsCell");
        cell->setFrame(Rect{0, 0, 320, 44});
        cell->setAppName(std::string("Photos"));
        cell->setAppIcon(std::make_shared<Image>(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 57, 57)));
        cell->setIsLocked(true);
        cell->setIsCustom(true);
        return cell;
    }
    static std::vector<Op> draw(AppCell& cell) { return DrawingContext::record(*cell.contentView()).operations(); }
    // Where each kind of drawing went: the text, the icon and the badges by file.
    struct Placed {
        std::optional<Op> text, icon;
        std::map<std::string, Rect> badges;
    };
    // The last text operation is kept. An image with an empty path is taken as the icon, since the
    // icon comes from a surface, not a file. Any other image is keyed by the text after its last
    // slash, so "/b/lock.png" becomes "lock.png". A path without a slash stays whole, because npos
    // plus one is zero.
    static Placed placed(const std::vector<Op>& ops) {
        Placed p;
        for (const auto& op : ops) {
            if (op.kind == Op::Kind::Text) p.text = op;
            if (op.kind != Op::Kind::Image) continue;
            std::string path = op.image->path();
            if (path.empty())
                p.icon = op;
            else
                p.badges[path.substr(path.rfind('/') + 1)] = op.rect;
        }
        return p;
    }
};

// The content view's frame is in the row's own coordinates: moving the row to y 88 and narrowing
// it to 300 still gives origin 0,0 and height 43.
TEST_F(AppCellTest, TheDrawingViewIsOpaqueAndOnePointShorterThanTheRow) {
    auto cell = makeCell();
    ASSERT_TRUE(cell->contentView());
    EXPECT_TRUE(cell->contentView()->isOpaque());
    EXPECT_EQ(cell->contentView()->superview(), cell.get());
    cell->setFrame(Rect{0, 88, 300, 44});
    EXPECT_EQ(cell->contentView()->frame(), (Rect{0, 0, 300, 43}));
    // Every change asks for a new drawing.
    draw(*cell);
    EXPECT_FALSE(cell->contentView()->needsDisplay());
    cell->setIsWarning(true);
    EXPECT_TRUE(cell->contentView()->needsDisplay());
}

// In the normal case the name starts at x 44 and runs 179 points to x 223, where the custom badge
// starts. Editing moves both badges 20 points right; the delete confirmation puts them 42 points
// left of normal.
TEST_F(AppCellTest, EachStatePutsIconNameAndBadgesInItsPlace) {
    struct Case {
        const char* state;
        bool warning, editing, confirming;
        Rect icon;
        Point name;
        double width;
        Point lock, custom;
        std::optional<Point> warningBadge;
    };
    const Case cases[] = {
        {"normal", false, false, false, {5, 7, 30, 30}, {44, 11}, 179, {257, 5}, {223, 5}, std::nullopt},
        {"warning", true, false, false, {41, 7, 30, 30}, {75, 11}, 155, {257, 5}, {223, 5}, Point{3.5, 4}},
        {"editing", true, true, false, {45, 7, 30, 30}, {84, 11}, 157, {277, 5}, {243, 5}, std::nullopt},
        {"confirming", false, true, true, {45, 7, 30, 30}, {84, 11}, 100, {215, 5}, {181, 5}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        auto cell = makeCell();
        cell->setIsWarning(c.warning);
        cell->setEditing(c.editing);
        // Only a table can show a delete confirmation, so the row is placed in a one-row table in
        // editing mode and the confirmation is asked for at section 0, row 0.
        if (c.confirming) {
            // The confirmation comes from the table the row is in.
            auto table = std::make_shared<TableView>(Rect{0, 0, 320, 480}, TableViewStyle::Plain);
            // Every section reports one row, and that row is the held cell, so the confirmation
            // lands on the row under test.
            class One : public TableViewDataSource {
            public:
                std::shared_ptr<TableViewCell> cell;
                int numberOfRowsInSection(TableView&, int) override { return 1; }
                std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView&, IndexPath) override { return cell; }
            };
            auto source = std::make_shared<One>();
            source->cell = cell;
            table->setDataSource(source);
            table->reloadData();
            table->setEditing(true);
            // If the table refuses, the whole test stops, since the rest of this case would
            // measure a row without a confirmation.
            ASSERT_TRUE(table->showDeleteConfirmation({0, 0}));
        }
        Placed p = placed(draw(*cell));
        ASSERT_TRUE(p.icon);
        EXPECT_EQ(p.icon->rect, c.icon);
        ASSERT_TRUE(p.text);
        EXPECT_EQ(p.text->rect.origin(), c.name);
        EXPECT_EQ(p.text->rect.width, c.width);
        EXPECT_EQ(p.text->font.size, 20);
        EXPECT_TRUE(p.text->font.bold);
        // Badges at their natural size: the lock 32, the custom badge 18, the warning 30.
        EXPECT_EQ(p.badges.at(AppCell::kLockBadge), (Rect{c.lock.x, c.lock.y, 32, 32}));
        EXPECT_EQ(p.badges.at(AppCell::kCustomBadge), (Rect{c.custom.x, c.custom.y, 18, 18}));
        // "editing" sets the warning flag too, yet it expects no warning badge: only the plain
        // warning state draws it, at 3.5, 4.
        if (c.warningBadge)
            EXPECT_EQ(p.badges.at(AppCell::kWarningBadge), (Rect{c.warningBadge->x, c.warningBadge->y, 30, 30}));
        else
            EXPECT_FALSE(p.badges.count(AppCell::kWarningBadge));
    }
}

// The widths checked here match the normal and editing widths in the state table, 179 and 157.
TEST_F(AppCellTest, ALongNameIsCutWithAnEllipsisAtTheWidthOfItsState) {
    auto cell = makeCell();
    const std::string name = "A Very Long Application Name Indeed";
    cell->setAppName(name);
    for (bool editing : {false, true}) {
        cell->setEditing(editing);
        Placed p = placed(draw(*cell));
        ASSERT_TRUE(p.text);
        EXPECT_EQ(p.text->text, name);
        // The full name stays in text while shownText holds the cut string; only the last three
        // bytes of shownText are compared, as raw bytes.
        EXPECT_EQ(p.text->shownText.substr(p.text->shownText.size() - 3), "\xE2\x80\xA6");
        EXPECT_LE(DrawingContext::textWidth(p.text->shownText, p.text->font), editing ? 157 : 179);
    }
}

// The first operation paints the whole 43-point content view. A fresh row is made for each pass,
// so highlight and selection are each checked on their own.
TEST_F(AppCellTest, ColoursFollowHighlightAndSelection) {
    auto cell = makeCell();
    auto ops = draw(*cell);
    ASSERT_FALSE(ops.empty());
    EXPECT_EQ(ops[0].kind, Op::Kind::FillRect);
    EXPECT_EQ(ops[0].rect, (Rect{0, 0, 320, 43}));
    EXPECT_EQ(ops[0].color, Color::white());
    EXPECT_EQ(placed(ops).text->color, Color::black());
    for (bool selected : {false, true}) {
        auto other = makeCell();
        if (selected)
            other->setSelected(true);
        else
            other->setHighlighted(true);
        auto lit = draw(*other);
        EXPECT_EQ(lit[0].color, Color::clear());
        EXPECT_EQ(placed(lit).text->color, Color::white());
    }
}

TEST_F(AppCellTest, WithoutANameOrBadgeFilesTheRestIsStillDrawn) {
    auto cell = makeCell();
    // With no name, no text is drawn and the accessibility label is empty, but the icon and both
    // badges remain.
    cell->setAppName(std::nullopt);
    Placed p = placed(draw(*cell));
    EXPECT_FALSE(p.text);
    EXPECT_TRUE(p.icon);
    EXPECT_EQ(p.badges.size(), 2u);
    EXPECT_EQ(cell->accessibilityLabel(), "");

    // Deleting the file under the bundle path makes the lock badge unreadable; the custom badge's
    // file is untouched, so that badge is still drawn.
    std::filesystem::remove(device.host(std::string(kBundlePath) + "/" + AppCell::kLockBadge));
    cell->setIsLocked(true);
    p = placed(draw(*cell));
    EXPECT_FALSE(p.badges.count(AppCell::kLockBadge)) << "a badge file that cannot be read draws nothing";
    EXPECT_TRUE(p.badges.count(AppCell::kCustomBadge));
}

} // namespace
} // namespace corvane::testing
