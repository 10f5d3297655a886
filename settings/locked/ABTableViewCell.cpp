/*
 * Makes a table row draw itself in one pass. The cell owns one opaque view laid over its bounds,
 * and that view's drawRect calls back into the cell's drawContentView. Frame changes resize the
 * view to the cell. Redraw requests, state transitions, highlight and selection changes on the
 * cell are all passed on as a redraw of that view, so a subclass only supplies drawContentView.
 */
#include "settings/locked/ABTableViewCell.h"

namespace corvane {

using namespace platform;

const runtime::Class& ABTableViewCellView::objectClass() const {
    return runtime::Class::define("ABTableViewCellView", "UIView");
}

void ABTableViewCellView::drawRect(Rect rect) {
    // The cast yields null when the superview is not an ABTableViewCell, and then nothing is
    // drawn.
    if (auto* cell = dynamic_cast<ABTableViewCell*>(superview())) cell->drawContentView(rect);
}

ABTableViewCell::ABTableViewCell(TableViewCellStyle style, const std::string& reuseIdentifier)
    : TableViewCell(style, reuseIdentifier), contentView_(std::make_shared<ABTableViewCellView>(Rect{})) {
    contentView_->setOpaque(true);
    // Touches pass through the drawing to the row, as they reach a cell's content.
    contentView_->setUserInteractionEnabled(false);
    addSubview(contentView_);
    // contentView_ was made with an empty rect; reapplying the cell's own frame runs the override
    // below and sizes the view to the cell.
    setFrame(frame());
}

const runtime::Class& ABTableViewCell::objectClass() const {
    return runtime::Class::define("ABTableViewCell", "UITableViewCell");
}

void ABTableViewCell::setFrame(const Rect& frame) {
    TableViewCell::setFrame(frame);
    // The bottom line of the row belongs to the platform cell.
    Rect b = bounds();
    // Example: bounds of 320 by 44 give the drawing view 320 by 43.
    if (contentView_) contentView_->setFrame(Rect{b.x, b.y, b.width, b.height - 1});
}

void ABTableViewCell::setNeedsDisplay() {
    TableViewCell::setNeedsDisplay();
    if (contentView_) contentView_->setNeedsDisplay();
}

void ABTableViewCell::willTransitionToState(unsigned state) {
    TableViewCell::willTransitionToState(state);
    setNeedsDisplay();
}

void ABTableViewCell::setHighlighted(bool highlighted, bool animated) {
    TableViewCell::setHighlighted(highlighted, animated);
    setNeedsDisplay();
}

void ABTableViewCell::setSelected(bool selected, bool animated) {
    TableViewCell::setSelected(selected, animated);
    setNeedsDisplay();
}

} // namespace corvane
