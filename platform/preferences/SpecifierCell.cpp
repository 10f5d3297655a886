#include "platform/preferences/SpecifierCell.h"

#include "platform/preferences/Specifier.h"

namespace platform {

SpecifierCell::SpecifierCell(std::shared_ptr<Specifier> specifier, Rect frame)
    : View(frame), specifier_(specifier), title_(std::make_shared<Label>(Rect{20, 0, frame.width * 0.45, kRowHeight})),
      valueLabel_(std::make_shared<Label>(Rect{frame.width * 0.5, 0, frame.width * 0.5 - 20, kRowHeight})) {
    setBackgroundColor(Color::white());
    if (specifier) title_->setText(specifier->name());
    title_->setUserInteractionEnabled(false);
    valueLabel_->setUserInteractionEnabled(false);
    valueLabel_->setTextAlignment(TextAlignment::Right);
    addSubview(title_);
    addSubview(valueLabel_);
}

const runtime::Class& SpecifierCell::objectClass() const { return runtime::Class::define("PSTableCell", "UIView"); }

void SpecifierCell::showValue(const Value& value) {
    auto spec = specifier_.lock();
    CellType type = spec ? spec->cellType() : CellType::StaticText;
    if (type == CellType::Switch) {
        on_ = value.truthValue();
        valueLabel_->setText(on_ ? "ON" : "OFF");
        return;
    }
    if (type != CellType::EditText) return;
    text_ = value.isAbsent() ? std::string() : value.description();
    if (editingField_) editingField_->setText(text_);
    // Secure rows show one dot per character, never the text.
    if (spec && spec->isSecure()) {
        std::string dots;
        for (unsigned char c : text_)
            if ((c & 0xC0) != 0x80) dots += "\xE2\x80\xA2";
        valueLabel_->setText(dots);
    } else {
        valueLabel_->setText(text_);
    }
}

std::string SpecifierCell::text() const { return editingField_ ? editingField_->text() : text_; }

void SpecifierCell::setEditingField(std::shared_ptr<TextField> field) {
    if (editingField_) editingField_->removeFromSuperview();
    editingField_ = std::move(field);
    if (editingField_) {
        editingField_->setFrame(valueLabel_->frame());
        addSubview(editingField_);
    }
    valueLabel_->setHidden(editingField_ != nullptr);
}

void SpecifierCell::touchUpInside() {
    if (!onSelect_) return;
    auto keep = shared_from_this(); // selecting may rebuild the table
    auto handler = onSelect_;
    handler();
}

} // namespace platform
