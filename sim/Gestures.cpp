/*
 * Turns screen points into table rows and into command lines. pageViewAt maps a screen point into
 * the page view's scrolled coordinates. rowAt hit-tests there and climbs to the enclosing cell and
 * table. dragLine uses rowAt to spot a reorder handle and dropPath to pick the destination;
 * otherwise it falls back to a scroll. tapTableControl acts directly on a table's editing state.
 * namedTap returns a command only when a name reaches the same thing as the point. Every call
 * reads ScreenLayout::current() afresh, and nothing is kept between calls.
 */
#include "sim/Gestures.h"

#include "platform/automation/Automation.h"
#include "platform/preferences/Specifier.h"
#include "platform/preferences/SpecifierCell.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/PromptView.h"
#include "platform/uikit/TableView.h"
#include "platform/uikit/TableViewCell.h"
#include "platform/uikit/ViewController.h"
#include "sim/ScreenLayout.h"
#include "sim/ScreenText.h"
#include "sim/SettingsHost.h"

#include <algorithm>
#include <cmath>
#include <vector>
#include <map>

namespace sim {

using namespace platform;

namespace {

// The width of a row's editing controls where they are drawn: the delete
// control at the row's left, the reorder handle at its right.
constexpr double kDeleteControlWidth = 40;
constexpr double kReorderHandleWidth = 44;

// The table is a plain pointer and stays valid only while the table lives. For that reason,
// tapTableControl holds a shared reference before it changes anything.
struct RowAt {
    TableView* table = nullptr;
    std::shared_ptr<TableViewCell> cell;
    IndexPath path{};
    Point local{}; // the point in the row's own coordinates
};

// A row drawn wider than its pane shows its right edge, and the controls
// there, at the pane's edge.
double visibleWidth(const RowAt& row) {
    ScreenLayout layout = ScreenLayout::current();
    View* root = layout.page ? layout.page->view().get() : nullptr;
    double left = layout.content.x + row.cell->convertToRoot({0, 0}).x - (root ? root->boundsOrigin().x : 0);
    // Example: content at x 320 with width 700, and an 800-wide cell starting at screen x 320. The
    // visible width is min(800, 1020 − 320) = 700, so the handle zone begins at 656.
    return std::min(row.cell->frame().width, layout.content.x + layout.content.width - left);
}

// The page's view, and the point in its coordinates (scrolled content included).
View* pageViewAt(Point screen, Point& shown) {
    // An open prompt covers the page, so no point reaches the page view.
    if (Application::shared().topPrompt()) return nullptr;
    ScreenLayout layout = ScreenLayout::current();
    if (!layout.page || !layout.page->isViewLoaded() || !layout.content.contains(screen)) return nullptr;
    View* root = layout.page->view().get();
    // Example: content origin (320, 44), page scrolled down by 200, screen point (400, 100). The
    // shown point is (80, 256).
    shown = Point{screen.x - layout.content.x + root->boundsOrigin().x, screen.y - layout.content.y + root->boundsOrigin().y};
    return root;
}

std::optional<RowAt> rowAt(Point screen) {
    Point shown;
    View* root = pageViewAt(screen, shown);
    if (!root) return std::nullopt;
    // The search climbs from the hit view to the nearest cell, then to the first table above that
    // cell.
    for (View* view = root->hitTest(shown); view; view = view->superview()) {
        auto* cell = dynamic_cast<TableViewCell*>(view);
        if (!cell) continue;
        for (View* up = cell->superview(); up; up = up->superview()) {
            auto* table = dynamic_cast<TableView*>(up);
            if (!table) continue;
            auto path = table->indexPathForCell(*cell);
            if (!path) return std::nullopt;
            Point origin = cell->convertToRoot({0, 0});
            return RowAt{table, std::static_pointer_cast<TableViewCell>(cell->shared_from_this()), *path,
                         Point{shown.x - origin.x, shown.y - origin.y}};
        }
        // A cell that has no table above it ends the search; outer cells are not tried.
        return std::nullopt;
    }
    return std::nullopt;
}

// Where a dragged row lands: in the section whose part of the table holds the
// point (its header and rows), before the first row whose middle lies below it.
std::optional<IndexPath> dropPath(TableView& table, Point screen, const RowAt& dragged) {
    ScreenLayout layout = ScreenLayout::current();
    if (!layout.page || !layout.page->isViewLoaded()) return std::nullopt;
    View* root = layout.page->view().get();
    // This y is in root coordinates, the same ones convertToRoot gives for the header labels and
    // cells below.
    double y = screen.y - layout.content.y + root->boundsOrigin().y;
    struct Part {
        double top;
        std::vector<double> middles;
    };
    std::vector<Part> parts(static_cast<std::size_t>(table.numberOfSections()));
    for (int s = 0; s < table.numberOfSections(); ++s) {
        Part& part = parts[static_cast<std::size_t>(s)];
        // The top starts at infinity, so a section with no visible header label and no cell is
        // never chosen.
        part.top = INFINITY;
        const auto& header = table.headerTitle(s);
        if (header && !header->empty())
            for (const auto& child : table.subviews()) {
                auto* label = dynamic_cast<Label*>(child.get());
                // After the first section, a label must not lie above the previous section's top.
                // This keeps a same-titled header of an earlier section from matching.
                if (label && !label->isHidden() && label->text() == *header && (s == 0 || label->convertToRoot({0, 0}).y >= parts[s - 1].top)) {
                    part.top = label->convertToRoot({0, 0}).y;
                    break;
                }
            }
        for (int r = 0; r < table.numberOfRowsInSection(s); ++r) {
            auto cell = table.cellForRowAtIndexPath(IndexPath{s, r});
            if (!cell) continue;
            double top = cell->convertToRoot({0, 0}).y;
            part.top = std::min(part.top, top);
            // The dragged row is left out, so the row index counts only the other rows.
            if (cell != dragged.cell) part.middles.push_back(top + cell->frame().height / 2);
        }
    }
    int section = -1;
    for (int s = 0; s < static_cast<int>(parts.size()); ++s)
        if (std::isfinite(parts[s].top) && (section < 0 || y >= parts[s].top)) section = s;
    if (section < 0) return std::nullopt;
    int row = 0;
    for (double middle : parts[static_cast<std::size_t>(section)].middles)
        if (middle < y) ++row;
    return IndexPath{section, row};
}

} // namespace

std::string Gestures::quoted(const std::string& word) {
    // A word is bare only when it is non-empty and free of whitespace, quotes, backslashes and
    // '#'. Example: My App becomes "My App", and an empty word becomes "".
    bool bare = !word.empty() && word.find_first_of(" \t\r\n\"\\#") == std::string::npos;
    if (bare) return word;
    std::string out = "\"";
    for (char c : word) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::optional<std::string> Gestures::dragLine(Point from, Point to, std::string* error) {
    if (auto row = rowAt(from)) {
        // The handle counts only while the table is editing, the cell shows its reorder control,
        // and the point lies in the last 44 points of the visible width.
        if (row->table->isEditing() && row->cell->showsReorderControl() && row->local.x >= visibleWidth(*row) - kReorderHandleWidth) {
            auto drop = dropPath(*row->table, to, *row);
            // With no drop path, the drag falls through and is treated as a scroll.
            if (drop) {
                std::string label = row->cell->accessibilityLabel();
                return "move " + quoted(label) + " to " + std::to_string(drop->section) + " " + std::to_string(drop->row);
            }
        }
    }
    double dy = from.y - to.y;
    // Only vertical motion counts. A drag of under one point up or down is an error, whatever its
    // horizontal distance.
    if (std::fabs(dy) < 1) {
        if (error) *error = "the drag moves nothing up or down";
        return std::nullopt;
    }
    char points[32];
    std::snprintf(points, sizeof points, "%.0f", std::fabs(dy));
    // Example: from y 500 to y 380 gives dy 120, so the line is "scroll down 120". A finger moving
    // up scrolls down.
    return std::string("scroll ") + (dy > 0 ? "down " : "up ") + points;
}

bool Gestures::tapTableControl(Point point, std::string* rowName, bool* confirmed) {
    auto row = rowAt(point);
    if (!row || !row->table->isEditing() || row->cell->editingStyle() != TableViewCellEditingStyle::Delete) return false;
    // This holds the table for the rest of the call, since confirming a deletion changes the table
    // under the row.
    auto keep = row->table->shared_from_this();
    const double width = visibleWidth(*row);
    if (rowName) *rowName = row->cell->accessibilityLabel();
    if (confirmed) *confirmed = false;
    // While confirmation shows, its button covers the right half of the visible row.
    if (row->cell->showingDeleteConfirmation() && row->local.x >= width / 2) {
        if (confirmed) *confirmed = row->table->confirmDeletion(row->path);
        return true;
    }
    if (row->local.x >= kDeleteControlWidth) return false;
    // A tap on the delete control toggles the confirmation: it hides one that is shown and shows
    // one that is hidden.
    if (row->cell->showingDeleteConfirmation()) row->table->hideDeleteConfirmation();
    else row->table->showDeleteConfirmation(row->path);
    return true;
}

std::optional<std::string> Gestures::namedTap(Point point) {
    ScreenLayout layout = ScreenLayout::current();
    if (auto prompt = Application::shared().topPrompt()) {
        auto frames = layout.promptButtonFrames();
        std::map<std::string, int> seen;
        for (const auto& title : prompt->buttonTitles()) ++seen[title];
        for (std::size_t i = 0; i < frames.size(); ++i)
            if (frames[i].contains(point)) {
                std::string title = prompt->buttonTitleAtIndex(static_cast<int>(i));
                // A title that several buttons share cannot name one button, so the button is
                // pressed by its index instead.
                return seen[title] == 1 ? "press " + quoted(title) : "press " + std::to_string(i);
            }
        return std::nullopt;
    }
    if (layout.splitView && layout.settingsEntry().contains(point)) return std::string("open");
    for (const auto& button : layout.barButtons())
        if (button.frame.contains(point)) return button.isBack ? std::string("back") : "tap " + quoted(button.title);
    // A point outside the content area, or on a table row, is named only as a row.
    if (!layout.content.contains(point) || rowAt(point)) {
        // Table rows are tapped by point: a name finds the first row that has it.
        if (auto row = rowAt(point); row && !row->table->isEditing()) {
            int same = 0;
            for (int s = 0; s < row->table->numberOfSections(); ++s)
                for (int r = 0; r < row->table->numberOfRowsInSection(s); ++r) {
                    auto cell = row->table->cellForRowAtIndexPath(IndexPath{s, r});
                    if (cell && cell->accessibilityLabel() == row->cell->accessibilityLabel()) ++same;
                }
            // A row gets a name only when its non-empty label appears once among the cells the
            // table returns.
            if (same == 1 && !row->cell->accessibilityLabel().empty()) return "tap " + quoted(row->cell->accessibilityLabel());
        }
        return std::nullopt;
    }
    // A labelled item the page shows once (a tile, a link or button row).
    auto targets = layout.targets();
    std::map<std::string, int> seen;
    for (const auto& target : targets) ++seen[target.name];
    Point shown;
    View* root = pageViewAt(point, shown);
    if (root) {
        for (View* view = root->hitTest(shown); view; view = view->superview()) {
            auto* cell = dynamic_cast<SpecifierCell*>(view);
            if (!cell) continue;
            auto spec = cell->specifier();
            // Climbing through a settings cell that is neither a link nor a button means the tap
            // works a control a name would not reach, so no name is given.
            if (!spec || (spec->cellType() != CellType::Link && spec->cellType() != CellType::Button)) return std::nullopt;
        }
    }
    for (const auto& target : targets)
        if (target.frame.contains(point) && seen[target.name] == 1) return "tap " + quoted(target.name);
    return std::nullopt;
}

} // namespace sim
