// Table views as pages use them: sections laid out one under the other, cells
// taken back by identifier, editing controls with the delete confirmation and the
// reorder handle whose drop the delegate may redirect, selection, and what a
// person does to a table through the automation interface.

#include "platform/automation/Automation.h"
#include "platform/foundation/AppContext.h"
#include "platform/preferences/RootController.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/TableView.h"
#include "support/TestDevice.h"

#include <map>

namespace corvane::testing {
namespace {

using namespace platform;

// A table of sections of named rows that records what the table asks and tells.
class Rows : public TableViewDataSource, public TableViewDelegate {
public:
    // The model: each inner vector is one section's row names in order, read by both count methods
    // and by cellForRowAtIndexPath.
    std::vector<std::vector<std::string>> sections;
    // Keyed by section number; a section with no entry answers nullopt, so the table shows no
    // title there.
    std::map<int, std::string> headers, footers;
    std::map<int, double> footerHeights;
    std::map<int, std::shared_ptr<View>> footerViews;
    // Returned for every row alike; a test sets it to None to take the delete control away from
    // all rows.
    TableViewCellEditingStyle editingStyle = TableViewCellEditingStyle::Delete;
    bool movable = true;
    // When set, it replaces every proposed drop place, whatever the person aimed at.
    std::optional<IndexPath> redirect;
    // Records delete, move and select calls in the order the table made them.
    std::vector<std::string> log;
    // Counts only freshly built cells, so a reload that reuses cells leaves it unchanged.
    int made = 0;

    int numberOfSectionsInTableView(TableView&) override { return static_cast<int>(sections.size()); }
    int numberOfRowsInSection(TableView&, int s) override { return static_cast<int>(sections[static_cast<std::size_t>(s)].size()); }
    // Asks the table for a spare cell first and builds one only on a miss. The text is set on
    // every call because a reused cell still carries its old row's name.
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& table, IndexPath path) override {
        auto cell = table.dequeueReusableCellWithIdentifier("Row");
        if (!cell) {
            cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, "Row");
            ++made;
        }
        cell->setText(sections[static_cast<std::size_t>(path.section)][static_cast<std::size_t>(path.row)]);
        return cell;
    }
    std::optional<std::string> titleForHeaderInSection(TableView&, int s) override {
        auto it = headers.find(s);
        return it == headers.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    std::optional<std::string> titleForFooterInSection(TableView&, int s) override {
        auto it = footers.find(s);
        return it == footers.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    std::shared_ptr<View> viewForFooterInSection(TableView&, int s) override {
        auto it = footerViews.find(s);
        return it == footerViews.end() ? nullptr : it->second;
    }
    std::optional<double> heightForFooterInSection(TableView&, int s) override {
        auto it = footerHeights.find(s);
        return it == footerHeights.end() ? std::nullopt : std::optional<double>(it->second);
    }
    bool canMoveRowAtIndexPath(TableView&, IndexPath) override { return movable; }
    TableViewCellEditingStyle editingStyleForRowAtIndexPath(TableView&, IndexPath) override { return editingStyle; }
    std::string titleForDeleteConfirmationButtonForRowAtIndexPath(TableView&, IndexPath) override { return "Unlock"; }
    IndexPath targetIndexPathForMoveFromRowAtIndexPath(TableView&, IndexPath from, IndexPath proposed) override {
        return redirect.value_or(proposed);
    }
    // The model loses the row before the table is told, so the table's recount after
    // deleteRowsAtIndexPaths agrees with it.
    void commitEditingStyle(TableView& table, TableViewCellEditingStyle, IndexPath path) override {
        auto& rows = sections[static_cast<std::size_t>(path.section)];
        log.push_back("delete " + rows[static_cast<std::size_t>(path.row)]);
        rows.erase(rows.begin() + path.row);
        table.deleteRowsAtIndexPaths({path}, TableViewRowAnimation::Right);
    }
    // Takes the name out of its section, then puts it into the target. For example,
    // {Add},{Mail,Notes},{Photos} moving {1,0} to {2,1} leaves {Add},{Notes},{Photos,Mail}.
    void moveRowAtIndexPath(TableView&, IndexPath from, IndexPath to) override {
        auto& source = sections[static_cast<std::size_t>(from.section)];
        std::string name = source[static_cast<std::size_t>(from.row)];
        log.push_back("move " + name + " to " + std::to_string(to.section) + " " + std::to_string(to.row));
        source.erase(source.begin() + from.row);
        auto& target = sections[static_cast<std::size_t>(to.section)];
        // The insert place is capped at the target's current size, so a row index one past the end
        // appends instead of running off the vector.
        target.insert(target.begin() + std::min<std::ptrdiff_t>(to.row, static_cast<std::ptrdiff_t>(target.size())), name);
    }
    void didSelectRowAtIndexPath(TableView&, IndexPath path) override {
        log.push_back("select " + std::to_string(path.section) + " " + std::to_string(path.row));
    }
};

// A cell that counts its state changes.
class StateCell : public TableViewCell {
public:
    using TableViewCell::TableViewCell;
    // Collects each state mask the table hands the cell, so a test can compare the whole sequence
    // of transitions.
    void willTransitionToState(unsigned state) override { states.push_back(state); }
    std::vector<unsigned> states;
};

class TableViewTest : public DeviceTest {
protected:
    // The same Rows object serves as data source and delegate, so its log sees both kinds of
    // calls.
    std::shared_ptr<TableView> makeTable(TableViewStyle style = TableViewStyle::Plain, Rect frame = {0, 0, 320, 480}) {
        auto table = std::make_shared<TableView>(frame, style);
        table->setDataSource(rows);
        table->setDelegate(rows);
        return table;
    }
    // Reads back through the table's own cells, not the model, so it shows what the table actually
    // holds.
    std::vector<std::string> texts(const TableView& table) {
        std::vector<std::string> out;
        for (int s = 0; s < table.numberOfSections(); ++s)
            for (int r = 0; r < table.numberOfRowsInSection(s); ++r) out.push_back(table.cellForRowAtIndexPath({s, r})->text());
        return out;
    }

    AppContext app{"Settings"};
    // Declared after app, so it is constructed after it and destroyed before it; every test body
    // runs inside the Settings context.
    AppContext::Scope scope{app};
    std::shared_ptr<Rows> rows = std::make_shared<Rows>();
};

// Plain trace: Add spans 0 to 44 with no header, and section 1's 22-point header puts Mail at 66.
// Notes ends at 154, and section 2's header runs to 176; its 40-point footer ends the content at
// 216.
TEST_F(TableViewTest, SectionsAreLaidOutOneUnderTheOtherAndSetTheContentHeight) {
    rows->sections = {{"Add"}, {"Mail", "Notes"}, {}};
    rows->headers = {{1, "1234"}, {2, "5678"}};
    rows->footers = {{1, ""}};
    rows->footerViews = {{2, std::make_shared<View>(Rect{0, 0, 320, 40})}};
    rows->footerHeights = {{0, 0}, {1, 0}, {2, 40}};
    // Each case pairs a style with where Add and Mail start and the total content height.
    struct Case {
        TableViewStyle style;
        double firstRowY, mailY, height;
    };
    // Plain: headers of 22, rows of 44, the last footer 40. Grouped: 10 above
    // and between sections, headers of 40, rows inset by 10.
    for (const Case& c : {Case{TableViewStyle::Plain, 0, 66, 216}, Case{TableViewStyle::Grouped, 10, 104, 292}}) {
        // Grouped trace: 10, then Add to 54, then 10 and a 40-point header so Mail sits at 104.
        // Notes ends at 192, then 10 and a header take it to 242, and the footer to 282. The
        // expected 292 holds ten more after the last section.
        auto table = makeTable(c.style);
        table->reloadData();
        EXPECT_EQ(table->numberOfSections(), 3);
        EXPECT_EQ(texts(*table), (std::vector<std::string>{"Add", "Mail", "Notes"}));
        EXPECT_EQ(table->cellForRowAtIndexPath({0, 0})->frame().y, c.firstRowY);
        EXPECT_EQ(table->cellForRowAtIndexPath({1, 0})->frame().y, c.mailY);
        EXPECT_EQ(table->cellForRowAtIndexPath({1, 1})->frame().height, TableView::kRowHeight);
        EXPECT_EQ(table->contentSize().height, c.height);
        EXPECT_EQ(*table->headerTitle(2), "5678");
        EXPECT_FALSE(table->headerTitle(0));
        EXPECT_EQ(table->footerView(2)->frame().height, 40);
        // Section 2 has a header and a footer but no rows, so its row 0 gives no cell, just as a
        // section that does not exist does.
        EXPECT_FALSE(table->cellForRowAtIndexPath({2, 0}));
        EXPECT_FALSE(table->cellForRowAtIndexPath({5, 0}));
    }
}

TEST_F(TableViewTest, ReloadingHandsTheCellsBackByIdentifier) {
    rows->sections = {{"Mail", "Notes", "Photos"}};
    auto table = makeTable();
    table->reloadData();
    auto first = table->cellForRowAtIndexPath({0, 0});
    table->reloadData();
    // Three cells were built by the first reload; the second reload got every one back through
    // dequeue instead of building more.
    EXPECT_EQ(rows->made, 3);
    EXPECT_EQ(texts(*table), (std::vector<std::string>{"Mail", "Notes", "Photos"}));
    // The cell taken before the second reload is the same object, placed back inside the table.
    EXPECT_TRUE(first->superview() == table.get());
    // Deleted rows leave the table as the data source says; the rest keep their order.
    rows->sections[0].erase(rows->sections[0].begin());
    table->deleteRowsAtIndexPaths({{0, 0}}, TableViewRowAnimation::Right);
    EXPECT_EQ(texts(*table), (std::vector<std::string>{"Notes", "Photos"}));
}

TEST_F(TableViewTest, TheDeleteControlShowsItsConfirmationAndCommits) {
    rows->sections = {{"Mail", "Notes"}};
    auto table = makeTable();
    table->reloadData();
    EXPECT_FALSE(table->showDeleteConfirmation({0, 0})) << "no delete control outside editing mode";
    table->setEditing(true);
    // Confirming needs the confirmation button to be showing first; editing mode alone does not
    // commit anything.
    EXPECT_FALSE(table->confirmDeletion({0, 0})) << "the confirmation button is not shown yet";
    ASSERT_TRUE(table->showDeleteConfirmation({0, 1}));
    auto cell = table->cellForRowAtIndexPath({0, 1});
    EXPECT_TRUE(cell->showingDeleteConfirmation());
    EXPECT_EQ(cell->deleteConfirmationTitle(), "Unlock");
    // A touch anywhere else only takes the confirmation away.
    table->touchRow(*table->cellForRowAtIndexPath({0, 0}));
    EXPECT_FALSE(cell->showingDeleteConfirmation());
    EXPECT_TRUE(rows->log.empty());
    ASSERT_TRUE(table->showDeleteConfirmation({0, 1}));
    // Confirming calls commitEditingStyle, which logs the name, erases it from the model and tells
    // the table.
    EXPECT_TRUE(table->confirmDeletion({0, 1}));
    EXPECT_EQ(rows->log, (std::vector<std::string>{"delete Notes"}));
    EXPECT_EQ(texts(*table), (std::vector<std::string>{"Mail"}));

    rows->editingStyle = TableViewCellEditingStyle::None;
    table->reloadData();
    // After the reload the data source answers None for every row, so no row gets a delete
    // control.
    EXPECT_FALSE(table->showDeleteConfirmation({0, 0})) << "a row without the delete style has no control";
}

TEST_F(TableViewTest, CellsHearOfEveryEditingStateChange) {
    auto cell = std::make_shared<StateCell>(TableViewCellStyle::Default, "");
    class One : public TableViewDataSource {
    public:
        std::shared_ptr<TableViewCell> cell;
        int numberOfRowsInSection(TableView&, int) override { return 1; }
        std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView&, IndexPath) override { return cell; }
    };
    auto source = std::make_shared<One>();
    source->cell = cell;
    auto table = std::make_shared<TableView>(Rect{0, 0, 320, 480}, TableViewStyle::Plain);
    table->setDataSource(source);
    table->reloadData();
    table->setEditing(true);
    // Shows the confirmation on the single row; its editing style comes from the data source's
    // default answer, since One overrides no editing methods.
    table->showDeleteConfirmation({0, 0});
    table->setEditing(false);
    // Leaving editing mode takes the confirmation off first, then the edit control, so the cell
    // sees two separate steps down to the default state.
    EXPECT_EQ(cell->states, (std::vector<unsigned>{TableViewCellStateShowingEditControlMask,
                                                   TableViewCellStateShowingEditControlMask | TableViewCellStateShowingDeleteConfirmationMask,
                                                   TableViewCellStateShowingEditControlMask, TableViewCellStateDefaultMask}));
    EXPECT_FALSE(cell->isEditing());
}

TEST_F(TableViewTest, AMovedRowGoesWhereTheDelegateSays) {
    rows->sections = {{"Add"}, {"Mail", "Notes"}, {"Photos"}};
    auto table = makeTable(TableViewStyle::Grouped);
    table->reloadData();
    EXPECT_FALSE(table->moveRow({1, 0}, {2, 0})) << "no handles outside editing mode";
    table->setEditing(true);
    // The drop goes into another section, so row 1 (one past Photos) is a valid place; Mail ends
    // up last.
    ASSERT_EQ(table->moveRow({1, 0}, {2, 1}), (IndexPath{2, 1}));
    EXPECT_EQ(texts(*table), (std::vector<std::string>{"Add", "Notes", "Photos", "Mail"}));
    rows->redirect = IndexPath{1, 0};
    // The proposed {0,0} is ignored and Mail lands at {1,0}, so the model is back to its starting
    // layout.
    EXPECT_EQ(table->moveRow({2, 1}, {0, 0}), (IndexPath{1, 0}));
    EXPECT_EQ(rows->log.back(), "move Mail to 1 0");
    // Places that are not in the table: no drop at all.
    EXPECT_FALSE(table->moveRow({1, 0}, {2, 5}));
    EXPECT_FALSE(table->moveRow({1, 0}, {7, 0}));
    EXPECT_FALSE(table->moveRow({1, 0}, {1, 2})) << "inside its own section a row lands on a row";
    rows->movable = false;
    table->reloadData();
    // With canMoveRowAtIndexPath answering false, even a drop place that is valid takes no move.
    EXPECT_FALSE(table->moveRow({1, 0}, {2, 0}));
}

TEST_F(TableViewTest, SelectionFollowsTheEditingRules) {
    rows->sections = {{"Add", "Mail"}};
    auto table = makeTable();
    table->reloadData();
    table->touchRow(*table->cellForRowAtIndexPath({0, 1}));
    EXPECT_EQ(rows->log, (std::vector<std::string>{"select 0 1"}));
    EXPECT_TRUE(table->cellForRowAtIndexPath({0, 1})->isSelected());
    // Deselecting clears both the cell's flag and the table's remembered selected row.
    table->deselectRowAtIndexPath({0, 1}, true);
    EXPECT_FALSE(table->cellForRowAtIndexPath({0, 1})->isSelected());
    EXPECT_FALSE(table->indexPathForSelectedRow());

    table->setEditing(true);
    table->touchRow(*table->cellForRowAtIndexPath({0, 0}));
    // The touch during editing never reached the delegate, so the log still holds only the first
    // selection.
    EXPECT_EQ(rows->log.size(), 1u) << "editing mode takes no selection unless allowed";
    table->setAllowsSelectionDuringEditing(true);
    table->touchRow(*table->cellForRowAtIndexPath({0, 0}));
    EXPECT_EQ(rows->log.back(), "select 0 0");
    // A row that shows no selection is still chosen.
    table->cellForRowAtIndexPath({0, 1})->setSelectionStyle(TableViewCellSelectionStyle::None);
    table->touchRow(*table->cellForRowAtIndexPath({0, 1}));
    EXPECT_EQ(rows->log.back(), "select 0 1");
    // The delegate hears of the choice, but the cell does not keep itself selected with the None
    // style.
    EXPECT_FALSE(table->cellForRowAtIndexPath({0, 1})->isSelected());
}

TEST_F(TableViewTest, DraggingStopsAtTheContentsEdgesAndTouchesFollowTheOffset) {
    rows->sections = {std::vector<std::string>(30, "Row")};
    rows->sections[0][20] = "Twenty";
    // 440 points of frame over 44-point rows gives ten rows in sight; the content is 30 times 44,
    // which is 1320.
    auto table = makeTable(TableViewStyle::Plain, {0, 0, 320, 440}); // ten rows in sight
    table->reloadData();
    EXPECT_EQ(table->contentSize().height, 30 * 44);
    EXPECT_TRUE(table->canScroll());
    // A positive y drag moves the offset down the content, so a negative one at offset 0 has
    // nowhere to go.
    EXPECT_FALSE(table->dragBy({0, -50})) << "already at the top";
    EXPECT_TRUE(table->dragBy({0, 440}));
    EXPECT_EQ(table->contentOffset().y, 440);
    EXPECT_TRUE(table->dragBy({0, 5000}));
    // 5000 is clamped to 1320 minus 440, which is 880, the offset where row 29 is the last row in
    // sight.
    EXPECT_EQ(table->contentOffset().y, 30 * 44 - 440) << "no further than the last row at the bottom";

    // Row 20 is now the first row in sight, at the top of the table's frame.
    table->setContentOffset({0, 880});
    // Row 20 starts at 20 times 44, which is 880, exactly the offset, so it is drawn at the
    // table's top edge.
    auto twenty = table->cellForRowAtIndexPath({0, 20});
    auto holder = std::make_shared<View>(Rect{0, 0, 320, 600});
    holder->addSubview(table);
    // The holder and the table both sit at the origin, so the screen point (10,10) falls on row 20
    // after the offset.
    EXPECT_EQ(holder->hitTest({10, 10}), twenty.get());
    EXPECT_EQ(twenty->convertToRoot({0, 0}), (Point{0, 0}));
    EXPECT_EQ(twenty->visibleRectInScrolledAncestors(), (Rect{0, 0, 320, 44}));
    // Row 1 spans 44 to 88 in content, far above the offset of 880, so none of it is in sight.
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 1})->visibleRectInScrolledAncestors(), (Rect{}));
    // Half of row 29 shows when the offset is 22 points short of it.
    table->setContentOffset({0, 29 * 44 - 440 + 22});
    // The offset is 1276 minus 440 plus 22, which is 858, so the view ends at 1298. Row 29 spans
    // 1276 to 1320, so only its top 22 points show.
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 29})->visibleRectInScrolledAncestors(), (Rect{0, 0, 320, 22}));

    // Rows that go away take the offset back to the new end.
    rows->sections[0].resize(12);
    table->reloadData();
    // Twelve rows make 528 points, so the old offset of 858 is pulled back to 528 minus 440, which
    // is 88.
    EXPECT_EQ(table->contentOffset().y, 12 * 44 - 440);
}

// The person's hands on a table of the visible page.
class TablePage : public ViewController {
public:
    std::shared_ptr<TableView> table;
    // Forwards the page's editing mode to its table, which lets the Edit button reach the rows.
    void setEditing(bool editing, bool animated) override {
        ViewController::setEditing(editing, animated);
        table->setEditing(editing, animated);
    }
};

TEST_F(TableViewTest, APersonDeletesMovesTapsAndScrollsThroughTheAutomation) {
    auto root = std::make_shared<RootController>();
    Application::shared().setRootViewController(root);
    auto page = std::make_shared<TablePage>();
    rows->sections = {{"Add"}, std::vector<std::string>(40, "App")};
    rows->sections[1][0] = "Mail";
    rows->sections[1][39] = "Zoo";
    page->table = makeTable(TableViewStyle::Plain, {0, 0, 320, 440});
    page->table->reloadData();
    page->setView(page->table);
    root->pushViewController(page, false);
    // The pushed page is resized to 448 by 960 whatever frame the table was made with; the offsets
    // below use that 960 height.
    EXPECT_EQ(page->table->frame(), (Rect{0, 0, 448, 960})) << "a pushed page takes the size of the detail pane";

    // A row named outside the visible part is first scrolled into sight, to the
    // middle as far as the ends of the table allow.
    EXPECT_TRUE(Automation::tap("Zoo"));
    EXPECT_EQ(rows->log.back(), "select 1 39");
    // There are 41 rows of 44 points, 1804 in all. Centring Zoo (1760 to 1804) would need an
    // offset of 1302, so it stops at the end, 1804 minus 960, which is 844.
    EXPECT_EQ(page->table->contentOffset().y, 41 * 44 - 960);
    EXPECT_TRUE(Automation::scroll(-10000));
    EXPECT_TRUE(Automation::scroll(100));
    EXPECT_TRUE(Automation::tap("App")) << "a row in sight stays where it is";
    // A matching row already in sight needs no scroll, so the offset set by the scroll of 100
    // stays.
    EXPECT_EQ(page->table->contentOffset().y, 100);
    page->table->setContentOffset({0, 844});
    EXPECT_TRUE(Automation::tap("Mail"));
    EXPECT_EQ(rows->log.back(), "select 1 0");
    // Centring Mail at 44 would need a negative offset, so it stops at the top, 0.
    EXPECT_EQ(page->table->contentOffset().y, 0);
    // The table is not in editing mode yet, so no row has a delete control.
    EXPECT_FALSE(Automation::deleteTableRow("Mail"));
    EXPECT_EQ(Automation::lastError(), "the row \"Mail\" has no delete control");

    EXPECT_TRUE(Automation::scroll(10000));
    EXPECT_EQ(page->table->contentOffset().y, 41 * 44 - 960);
    // A point of the screen reaches the row shown there: the last row, at the bottom.
    EXPECT_TRUE(Automation::tapPoint({100, 960 - 22}));
    // At offset 844 the screen point 938 is content point 1782, inside Zoo's 1760 to 1804, which
    // is section 1 row 39.
    EXPECT_EQ(rows->log.back(), "select 1 39");
    page->table->setEditing(true);
    std::string title;
    // The title comes from the data source's confirmation title for the row.
    EXPECT_TRUE(Automation::deleteTableRow("Zoo", &title));
    EXPECT_EQ(title, "Unlock");
    EXPECT_EQ(rows->log.back(), "delete Zoo");
    EXPECT_FALSE(Automation::deleteTableRow("Nothing"));
    EXPECT_EQ(Automation::lastError(), "no row \"Nothing\" on the page");

    EXPECT_FALSE(Automation::moveTableRow("Mail", {2, 0}));
    EXPECT_EQ(Automation::lastError(), "the table has 2 sections, counted from 0; there is no section 2");
    EXPECT_FALSE(Automation::moveTableRow("Mail", {0, 2}));
    // Coming from another section, Mail may land at any of section 0's rows, 0 or 1, where 1 is
    // past its single row Add.
    EXPECT_EQ(Automation::lastError(), "section 0 takes the row at 0 to 1, not 2");
    IndexPath landed;
    // No redirect is set in this test, so the move lands where it was asked for.
    EXPECT_TRUE(Automation::moveTableRow("Mail", {0, 1}, &landed));
    EXPECT_EQ(landed, (IndexPath{0, 1}));
    // The page's navigation item still has no right button at this point.
    EXPECT_FALSE(Automation::toggleEditing());
    EXPECT_EQ(Automation::lastError(), "the page has no Edit button");

    // With the Edit button, a press switches the editing mode both ways.
    page->setEditing(false, false);
    // The page's edit item carries the title Edit until pressed; pressing it goes through
    // TablePage::setEditing and so reaches the table.
    page->navigationItem().rightBarButtonItem = page->editButtonItem();
    EXPECT_EQ(page->navigationItem().rightBarButtonItem->title, "Edit");
    EXPECT_TRUE(Automation::toggleEditing());
    EXPECT_TRUE(page->table->isEditing());
    EXPECT_EQ(page->navigationItem().rightBarButtonItem->title, "Done");
    EXPECT_TRUE(Automation::toggleEditing());
    EXPECT_FALSE(page->table->isEditing());
}

} // namespace
} // namespace corvane::testing
