/*
 * Implements a cell's state changes. Highlight and selection flags redraw only when they actually
 * change. Editing and delete-confirmation changes wrap the flag update between
 * willTransitionToState and didTransitionToState, passing the mask of the state being entered. The
 * table sets the editing controls and the confirmation through private friend methods, and a touch
 * goes up to the superview only when that superview is a TableView.
 */
#include "platform/uikit/TableViewCell.h"

#include "platform/uikit/TableView.h"

namespace platform {

// Starts 320 points wide and exactly one table row (kRowHeight, 44) high.
TableViewCell::TableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : View(Rect{0, 0, 320, TableView::kRowHeight}), style_(style), reuseIdentifier_(std::move(reuseIdentifier)) {}

const runtime::Class& TableViewCell::objectClass() const { return runtime::Class::define("UITableViewCell", "UIView"); }

void TableViewCell::setHighlighted(bool highlighted, bool) {
    if (highlighted_ == highlighted) return;
    highlighted_ = highlighted;
    setNeedsDisplay();
}

void TableViewCell::setSelected(bool selected, bool) {
    if (selected_ == selected) return;
    selected_ = selected;
    setNeedsDisplay();
}

// Builds the mask from the default of 0: editing with a confirmation shown gives 1 | 2 = 3,
// editing alone gives 1.
unsigned TableViewCell::stateMask(bool editing, bool confirmation) const {
    unsigned mask = TableViewCellStateDefaultMask;
    if (editing) mask |= TableViewCellStateShowingEditControlMask;
    if (confirmation) mask |= TableViewCellStateShowingDeleteConfirmationMask;
    return mask;
}

void TableViewCell::setEditing(bool editing, bool) {
    if (editing_ == editing) return;
    // Leaving editing mode also takes the confirmation button away.
    unsigned next = stateMask(editing, editing && deleteConfirmation_);
    willTransitionToState(next);
    editing_ = editing;
    // Cleared between the two callbacks, so willTransitionToState still sees the old flags and
    // didTransitionToState sees the new ones.
    if (!editing) deleteConfirmation_ = false;
    didTransitionToState(next);
}

void TableViewCell::setEditingControls(TableViewCellEditingStyle style, bool reorder, bool indent) {
    editingStyle_ = style;
    reorder_ = reorder;
    indent_ = indent;
}

void TableViewCell::setShowingDeleteConfirmation(bool shown, const std::string& title) {
    // A repeat call is a no-op, so the title changes only when the shown state flips, and it is
    // emptied on hiding.
    if (deleteConfirmation_ == shown) return;
    confirmationTitle_ = shown ? title : std::string();
    unsigned next = stateMask(editing_, shown);
    willTransitionToState(next);
    deleteConfirmation_ = shown;
    didTransitionToState(next);
}

// Null when the cell is not inside a table view; touchUpInside then does nothing.
TableView* TableViewCell::tableView() const { return dynamic_cast<TableView*>(superview()); }

void TableViewCell::touchUpInside() {
    if (TableView* table = tableView()) table->touchRow(*this);
}

} // namespace platform
