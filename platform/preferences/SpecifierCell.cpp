/*
 * Builds a row's cell from its specifier: a bold title plus, by cell type, a switch, a
 * display-only text field, or a coloured title for buttons. Layout is redone from the cell's own
 * frame on construction and after every setFrame, so the parts follow the width of the pane.
 * showValue pushes a value into the switch or the text fields; while a caller-supplied editing
 * field is attached it hides the display field and becomes the source of text(). Touches reach the
 * cell, which runs the handler its owner set.
 */
#include "platform/preferences/SpecifierCell.h"

#include "platform/preferences/Specifier.h"
#include "platform/uikit/Typesetter.h"

#include <algorithm>

namespace platform {

namespace {

constexpr double kTitleSize = 17;
// The chevron of a link row takes this much of the row's right end.
constexpr double kChevronRoom = 24;

} // namespace

// The row is held weakly; a null row gives a plain text cell with an empty title.
SpecifierCell::SpecifierCell(std::shared_ptr<Specifier> specifier, Rect frame)
    : View(frame), specifier_(specifier), title_(std::make_shared<Label>()) {
    setBackgroundColor(Color::white());
    title_->setFont(kTitleSize, true);
    title_->setUserInteractionEnabled(false);
    if (specifier) title_->setText(specifier->name());
    addSubview(title_);
    CellType type = specifier ? specifier->cellType() : CellType::StaticText;
    if (type == CellType::Switch) {
        switch_ = std::make_shared<Switch>();
        // The row takes the touch and flips the switch.
        switch_->setUserInteractionEnabled(false);
        addSubview(switch_);
    } else if (type == CellType::EditText) {
        valueField_ = std::make_shared<TextField>();
        valueField_->setBorderStyle(TextBorderStyle::None);
        // Display only: typing happens in the separate editing field attached through
        // setEditingField.
        valueField_->setUserInteractionEnabled(false);
        valueField_->setSecureTextEntry(specifier->isSecure());
        valueField_->setPlaceholder(specifier->placeholder());
        addSubview(valueField_);
    } else if (type == CellType::Button) {
        title_->setTextColor(Color{0.20, 0.31, 0.52, 1});
    }
    // Gives the subviews frames before any later setFrame.
    layoutSubviews();
}

const runtime::Class& SpecifierCell::objectClass() const { return runtime::Class::define("PSTableCell", "UIView"); }

void SpecifierCell::setFrame(const Rect& frame) {
    View::setFrame(frame);
    layoutSubviews();
}

void SpecifierCell::layoutSubviews() {
    const double width = frame().width, height = frame().height;
    // The row is looked up again on each layout; once it is gone the cell is laid out as plain
    // text.
    auto spec = specifier_.lock();
    CellType type = spec ? spec->cellType() : CellType::StaticText;
    double titleRight = width - kPadding;
    if (switch_) {
        Size size = Switch::kSize;
        // Right-aligned and centred vertically; the title stops 8 points short of it.
        switch_->setFrame(Rect{width - kPadding - size.width, (height - size.height) / 2, size.width, size.height});
        titleRight = switch_->frame().x - 8;
    } else if (type == CellType::Link) {
        // Example: a 424-wide row gives titleRight = 424 − 12 − 24 = 388.
        titleRight = width - kPadding - kChevronRoom;
    }
    if (auto field = valueField()) {
        // The label keeps its own width, up to half the row; the field takes the rest.
        double natural = Typesetter::width(title_->text(), Font{kTitleSize, true});
        // Example: 424 wide, title 150 natural: cap 200, so x = 12 + 150 + 12 = 174 and the field
        // is 424 − 12 − 174 = 238 wide; an empty title gives x = 12.
        double titleWidth = std::min(natural, (width - 2 * kPadding) / 2);
        double x = kPadding + titleWidth + (titleWidth > 0 ? kPadding : 0);
        Rect box{x, 0, std::max(0.0, width - kPadding - x), height};
        if (valueField_) valueField_->setFrame(box);
        // Both fields get the same box, so the editing field sits exactly where the display field
        // was.
        if (editingField_) editingField_->setFrame(box);
        titleRight = kPadding + titleWidth;
    }
    // The max keeps the title's width from going negative on very narrow rows.
    title_->setFrame(Rect{kPadding, 0, std::max(0.0, titleRight - kPadding), height});
}

void SpecifierCell::showValue(const Value& value) {
    auto spec = specifier_.lock();
    CellType type = spec ? spec->cellType() : CellType::StaticText;
    if (type == CellType::Switch) {
        // Remembered even without a switch view, so isOn() still answers.
        on_ = value.truthValue();
        if (switch_) switch_->setOn(on_);
        return;
    }
    // Rows of other kinds ignore the value.
    if (type != CellType::EditText) return;
    // Absent becomes empty text, so the placeholder shows.
    text_ = value.isAbsent() ? std::string() : value.description();
    if (editingField_) editingField_->setText(text_);
    // A secure field shows one dot per character, never the text.
    if (valueField_) valueField_->setText(text_);
}

// While editing, the live field's text wins over the last shown value.
std::string SpecifierCell::text() const { return editingField_ ? editingField_->text() : text_; }

void SpecifierCell::setEditingField(std::shared_ptr<TextField> field) {
    // The old editing field leaves the view first; passing null ends editing and shows the display
    // field again.
    if (editingField_) editingField_->removeFromSuperview();
    editingField_ = std::move(field);
    if (editingField_) {
        editingField_->setBorderStyle(TextBorderStyle::None);
        addSubview(editingField_);
    }
    if (valueField_) valueField_->setHidden(editingField_ != nullptr);
    // Relaid out so the new field gets the value box.
    layoutSubviews();
}

void SpecifierCell::touchUpInside() {
    // Without a handler the touch does nothing.
    if (!onSelect_) return;
    auto keep = shared_from_this(); // selecting may rebuild the table
    // Copied so that replacing the handler during the call cannot destroy the function while it
    // runs.
    auto handler = onSelect_;
    handler();
}

} // namespace platform
