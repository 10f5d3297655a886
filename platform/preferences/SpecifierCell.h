#pragma once
// The cell a list page shows for one row: the row's label, and by kind a switch,
// the text of an editable row (with the editing field while it is edited) or
// nothing more. A touch that ends inside the cell selects the row.

#include "platform/foundation/Value.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/TextField.h"

#include <functional>
#include <memory>

namespace platform {

class Specifier;

class SpecifierCell : public View {
public:
    static constexpr double kRowHeight = 44;

    SpecifierCell(std::shared_ptr<Specifier> specifier, Rect frame);
    const runtime::Class& objectClass() const override;

    std::shared_ptr<Specifier> specifier() const { return specifier_.lock(); }
    const Label& titleLabel() const { return *title_; }

    // Shows the row's value: a switch's position by the value's truth value, a
    // text row's text by its "%@" form (nothing when absent).
    void showValue(const Value& value);
    bool isOn() const { return on_; }
    // The text the row shows: the editing field's live text while it is edited.
    std::string text() const;

    // The field a person types into while the row is edited; null otherwise.
    const std::shared_ptr<TextField>& editingField() const { return editingField_; }
    void setEditingField(std::shared_ptr<TextField> field);

    void setSelectionHandler(std::function<void()> handler) { onSelect_ = std::move(handler); }
    void touchUpInside() override;

private:
    std::weak_ptr<Specifier> specifier_;
    std::shared_ptr<Label> title_;
    std::shared_ptr<Label> valueLabel_;
    std::shared_ptr<TextField> editingField_;
    bool on_ = false;
    std::string text_;
    std::function<void()> onSelect_;
};

} // namespace platform
