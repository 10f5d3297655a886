/*
 * Builds and lays out a sectioned table from a weakly held data source and delegate. reloadData
 * throws away every row, queuing those that have a reuse identifier. It then asks the source for
 * sections, titles and cells and adds each cell as a subview. layout stacks headers, rows and
 * footers from top to bottom and sets the content size. Selection and the delete confirmation are
 * kept as index paths, so each reload resets them. Deleting and moving rows tell the source and
 * then rebuild everything from it.
 */
#include "platform/uikit/TableView.h"

#include "platform/uikit/Label.h"

#include <algorithm>
#include <set>

namespace platform {

namespace {

constexpr double kGroupedGap = 10;
constexpr double kPlainHeaderHeight = 22;
constexpr double kGroupedHeaderHeight = 40;
constexpr double kFooterTitleHeight = 30;

// A shared empty title, returned by reference for sections that do not exist.
const std::optional<std::string>& none() {
    static const std::optional<std::string> nothing;
    return nothing;
}

// A present but empty title counts as no title, so it takes no space in the layout.
bool hasText(const std::optional<std::string>& title) { return title && !title->empty(); }

} // namespace

TableView::TableView(Rect frame, TableViewStyle style) : ScrollView(frame), style_(style) {
    setBackgroundColor(style == TableViewStyle::Grouped ? Color{0.84, 0.86, 0.90, 1} : Color::white());
}

TableView::~TableView() = default;

const runtime::Class& TableView::objectClass() const { return runtime::Class::define("UITableView", "UIScrollView"); }

// Only a change of width lays the table out again, because layout reads nothing else from the
// frame.
void TableView::setFrame(const Rect& frame) {
    bool wider = frame.width != this->frame().width;
    ScrollView::setFrame(frame);
    if (wider) layout();
}

// A strong hold on this table for the length of a call, so the table survives even if a callback
// drops the last other reference.
std::shared_ptr<TableView> TableView::keep() { return std::static_pointer_cast<TableView>(shared_from_this()); }

void TableView::reloadData() {
    auto self = keep();
    // Every row goes back to the reuse queue; the data source takes from it.
    for (auto& section : sections_) {
        for (auto& cell : section.cells) {
            cell->removeFromSuperview();
            // Queued cells go back to a plain state, so a reused cell shows no old selection,
            // highlight or delete button.
            cell->setSelected(false);
            cell->setHighlighted(false);
            cell->setShowingDeleteConfirmation(false, {});
            // Cells without an identifier are not queued; once the section list is cleared, the
            // table no longer holds them.
            if (!cell->reuseIdentifier().empty()) reuse_[cell->reuseIdentifier()].push_back(cell);
        }
        for (auto* view : {static_cast<View*>(section.headerLabel.get()), static_cast<View*>(section.footerLabel.get()),
                           section.footerView.get()})
            if (view) view->removeFromSuperview();
    }
    sections_.clear();
    selected_.reset();
    confirming_.reset();

    auto source = dataSource_.lock();
    // Without a source the table is empty but still laid out: the content height is 0 in plain
    // style and 10 in grouped style.
    if (!source) {
        layout();
        return;
    }
    auto delegate = delegate_.lock();
    int count = std::max(0, source->numberOfSectionsInTableView(*this));
    sections_.resize(static_cast<std::size_t>(count));
    std::set<const TableViewCell*> placed;
    for (int s = 0; s < count; ++s) {
        Section& section = sections_[static_cast<std::size_t>(s)];
        section.header = source->titleForHeaderInSection(*this, s);
        section.footer = source->titleForFooterInSection(*this, s);
        if (delegate) section.footerView = delegate->viewForFooterInSection(*this, s);
        int rows = std::max(0, source->numberOfRowsInSection(*this, s));
        for (int r = 0; r < rows; ++r) {
            auto cell = source->cellForRowAtIndexPath(*this, IndexPath{s, r});
            // A data source that gives no cell gets an empty row rather than a hole.
            if (!cell) cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, "");
            // A cell handed out twice in one pass would be one view in two places.
            if (!placed.insert(cell.get()).second) cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, "");
            section.cells.push_back(cell);
            addSubview(cell);
            applyEditingControls(*cell, IndexPath{s, r});
            cell->setEditing(editing_);
        }
    }
    // Cells the data source did not take again are let go.
    reuse_.clear();
    layout();
}

void TableView::layout() {
    bool grouped = style_ == TableViewStyle::Grouped;
    double width = frame().width;
    // Grouped style insets rows on both sides and puts a 10-point gap before the first section and
    // after each one. Plain rows span the full width with no gaps.
    double x = grouped ? groupedInset(width) : 0;
    double rowWidth = grouped ? width - 2 * x : width;
    double y = grouped ? kGroupedGap : 0;
    auto delegate = delegate_.lock();
    for (std::size_t s = 0; s < sections_.size(); ++s) {
        Section& section = sections_[s];
        if (hasText(section.header)) {
            // Header height is 40 in grouped style and 22 in plain style.
            double height = grouped ? kGroupedHeaderHeight : kPlainHeaderHeight;
            if (!section.headerLabel) section.headerLabel = std::make_shared<Label>();
            section.headerLabel->setFrame(Rect{x + 10, y, rowWidth - 20, height});
            section.headerLabel->setText(*section.header);
            section.headerLabel->setFont(grouped ? 17 : 15, true);
            section.headerLabel->setTextColor(grouped ? Color{0.30, 0.34, 0.42, 1} : Color::white());
            addSubview(section.headerLabel);
            y += height;
        }
        for (auto& cell : section.cells) {
            cell->setFrame(Rect{x, y, rowWidth, kRowHeight});
            y += kRowHeight;
        }
        if (hasText(section.footer)) {
            if (!section.footerLabel) section.footerLabel = std::make_shared<Label>();
            section.footerLabel->setFrame(Rect{x + 10, y, rowWidth - 20, kFooterTitleHeight});
            section.footerLabel->setText(*section.footer);
            section.footerLabel->setFont(15, false);
            section.footerLabel->setTextAlignment(TextAlignment::Center);
            addSubview(section.footerLabel);
        }
        std::optional<double> footerHeight;
        if (delegate) footerHeight = delegate->heightForFooterInSection(*this, static_cast<int>(s));
        if (section.footerView) {
            Rect f = section.footerView->frame();
            // The delegate's height, when given, replaces the footer view's own height; the view's
            // width is kept.
            section.footerView->setFrame(Rect{x, y, f.width, footerHeight.value_or(f.height)});
            addSubview(section.footerView);
        }
        // Footer space is the delegate's height floored at 0; otherwise the footer view's height;
        // otherwise 30 for a titled footer; otherwise nothing. For example, a titled footer with
        // no view and no delegate answer adds 30.
        if (footerHeight)
            y += std::max(0.0, *footerHeight);
        else if (section.footerView)
            y += section.footerView->frame().height;
        else if (hasText(section.footer))
            y += kFooterTitleHeight;
        if (grouped) y += kGroupedGap;
    }
    setContentSize(Size{width, y});
    // Rows that went away may leave the offset past the new end.
    Point most = maximumContentOffset();
    Point offset = contentOffset();
    // Only the upper end is clamped. For example, an offset y of 500 with a new maximum of 320
    // becomes 320.
    setContentOffset(Point{std::min(offset.x, most.x), std::min(offset.y, most.y)});
}

void TableView::applyEditingControls(TableViewCell& cell, IndexPath path) {
    auto source = dataSource_.lock();
    auto delegate = delegate_.lock();
    // Rows that the source does not call editable get no editing style and no reorder control.
    bool editable = source && source->canEditRowAtIndexPath(*this, path);
    TableViewCellEditingStyle style = TableViewCellEditingStyle::None;
    // Without a delegate, editable rows use the delete style.
    if (editable) style = delegate ? delegate->editingStyleForRowAtIndexPath(*this, path) : TableViewCellEditingStyle::Delete;
    bool reorder = editable && source->canMoveRowAtIndexPath(*this, path);
    // Without a delegate, indentation is on whether or not the row is editable.
    bool indent = delegate ? delegate->shouldIndentWhileEditingRowAtIndexPath(*this, path) : true;
    cell.setEditingControls(style, reorder, indent);
}

void TableView::deleteRowsAtIndexPaths(const std::vector<IndexPath>&, TableViewRowAnimation) {
    // The rows already left the data source: what stays is laid out again from it,
    // whatever the paths say, so the table never shows a row the source lost.
    reloadData();
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifier(const std::string& identifier) {
    auto it = reuse_.find(identifier);
    // The queue is filled at the start of reloadData and emptied at its end, so the source gets
    // cells back only while that reload asks it for rows.
    if (it == reuse_.end() || it->second.empty()) return nullptr;
    // The most recently queued cell is handed out first.
    auto cell = it->second.back();
    it->second.pop_back();
    return cell;
}

int TableView::numberOfRowsInSection(int section) const {
    if (section < 0 || section >= numberOfSections()) return 0;
    return static_cast<int>(sections_[static_cast<std::size_t>(section)].cells.size());
}

// A section out of range has 0 rows, so every row in it is invalid.
bool TableView::valid(IndexPath path) const { return path.row >= 0 && path.row < numberOfRowsInSection(path.section); }

std::shared_ptr<TableViewCell> TableView::cellForRowAtIndexPath(IndexPath path) const {
    if (!valid(path)) return nullptr;
    return sections_[static_cast<std::size_t>(path.section)].cells[static_cast<std::size_t>(path.row)];
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell& cell) const {
    for (std::size_t s = 0; s < sections_.size(); ++s)
        for (std::size_t r = 0; r < sections_[s].cells.size(); ++r)
            if (sections_[s].cells[r].get() == &cell) return IndexPath{static_cast<int>(s), static_cast<int>(r)};
    return std::nullopt;
}

const std::optional<std::string>& TableView::headerTitle(int section) const {
    if (section < 0 || section >= numberOfSections()) return none();
    return sections_[static_cast<std::size_t>(section)].header;
}

const std::optional<std::string>& TableView::footerTitle(int section) const {
    if (section < 0 || section >= numberOfSections()) return none();
    return sections_[static_cast<std::size_t>(section)].footer;
}

std::shared_ptr<View> TableView::footerView(int section) const {
    if (section < 0 || section >= numberOfSections()) return nullptr;
    return sections_[static_cast<std::size_t>(section)].footerView;
}

void TableView::setEditing(bool editing, bool animated) {
    // Leaving editing hides any shown delete confirmation before the cells change mode.
    if (!editing) hideDeleteConfirmation();
    editing_ = editing;
    for (auto& section : sections_)
        for (auto& cell : section.cells) cell->setEditing(editing, animated);
}

void TableView::touchRow(TableViewCell& cell) {
    auto self = keep();
    auto path = indexPathForCell(cell);
    if (!path) return;
    // A touch while a delete confirmation shows only hides it; it neither selects the row nor
    // tells the delegate.
    if (confirming_) {
        hideDeleteConfirmation();
        return;
    }
    if (editing_ && !selectionDuringEditing_) return;
    selectRowAtIndexPath(*path);
    if (auto delegate = delegate_.lock()) delegate->didSelectRowAtIndexPath(*this, *path);
}

bool TableView::showDeleteConfirmation(IndexPath path) {
    auto cell = cellForRowAtIndexPath(path);
    // Only a Delete-style row in editing mode can show the button, and the previous row's button
    // is hidden first, so one row at most shows it.
    if (!cell || !editing_ || cell->editingStyle() != TableViewCellEditingStyle::Delete) return false;
    hideDeleteConfirmation();
    std::string title = "Delete";
    if (auto delegate = delegate_.lock()) title = delegate->titleForDeleteConfirmationButtonForRowAtIndexPath(*this, path);
    cell->setShowingDeleteConfirmation(true, title);
    confirming_ = path;
    return true;
}

void TableView::hideDeleteConfirmation() {
    if (!confirming_) return;
    if (auto cell = cellForRowAtIndexPath(*confirming_)) cell->setShowingDeleteConfirmation(false, {});
    confirming_.reset();
}

bool TableView::confirmDeletion(IndexPath path) {
    // Confirms only the row that is showing the button; any other path answers false and changes
    // nothing.
    if (!confirming_ || !(*confirming_ == path)) return false;
    auto self = keep();
    // The button is hidden first, while confirming_ still names the row that shows it.
    hideDeleteConfirmation();
    if (auto source = dataSource_.lock()) source->commitEditingStyle(*this, TableViewCellEditingStyle::Delete, path);
    return true;
}

std::optional<IndexPath> TableView::moveRow(IndexPath from, IndexPath proposed) {
    auto cell = cellForRowAtIndexPath(from);
    if (!cell || !editing_ || !cell->showsReorderControl()) return std::nullopt;
    // A row can be dropped on any row, or past the last row of another section.
    int rows = numberOfRowsInSection(proposed.section);
    // For example, in a section of 5 rows, a row from that same section may drop on rows 0 to 4,
    // and a row from another section on rows 0 to 5.
    int limit = proposed.section == from.section ? rows - 1 : rows;
    if (proposed.section < 0 || proposed.section >= numberOfSections() || proposed.row < 0 || proposed.row > limit)
        return std::nullopt;
    auto self = keep();
    hideDeleteConfirmation();
    IndexPath target = proposed;
    // The delegate's answer replaces the proposed path; it is what the source is told and what is
    // returned.
    if (auto delegate = delegate_.lock()) target = delegate->targetIndexPathForMoveFromRowAtIndexPath(*this, from, proposed);
    if (auto source = dataSource_.lock()) source->moveRowAtIndexPath(*this, from, target);
    // The row shows where the data source now holds it.
    reloadData();
    return target;
}

void TableView::selectRowAtIndexPath(IndexPath path, bool animated) {
    // The old selection is cleared even when the new path names no row, so an invalid path leaves
    // nothing selected.
    if (selected_)
        if (auto old = cellForRowAtIndexPath(*selected_)) old->setSelected(false, animated);
    selected_.reset();
    auto cell = cellForRowAtIndexPath(path);
    if (!cell) return;
    selected_ = path;
    // A row whose selection style is None is recorded as selected but never shows it.
    if (cell->selectionStyle() != TableViewCellSelectionStyle::None) cell->setSelected(true, animated);
}

void TableView::deselectRowAtIndexPath(IndexPath path, bool animated) {
    if (auto cell = cellForRowAtIndexPath(path)) {
        cell->setSelected(false, animated);
        cell->setHighlighted(false, animated);
    }
    // The selection is forgotten only when it is this path; the cell loses its selection and
    // highlight in either case.
    if (selected_ && *selected_ == path) selected_.reset();
}

} // namespace platform
