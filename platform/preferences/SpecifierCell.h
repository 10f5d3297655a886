#pragma once
// The cell a list page shows for one row: the row's label, and by kind a switch,
// the field of an editable row (showing its text, its placeholder or one dot per
// character of a secret; a live field while it is edited) or nothing more. The
// cell lays these out from its own width, so it fits whatever pane shows it; a
// grouped row also knows where it stands in its group, for its rounded corners
// and separators. A touch that ends inside the cell selects the row.

#include "platform/foundation/Value.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/Switch.h"
#include "platform/uikit/TextField.h"

#include <functional>
#include <memory>

namespace platform {

class Specifier;

class SpecifierCell : public View {
public:
    static constexpr double kRowHeight = 44;
    // Room at either side of the row's content.
    static constexpr double kPadding = 12;

    SpecifierCell(std::shared_ptr<Specifier> specifier, Rect frame);
    const runtime::Class& objectClass() const override;
    void setFrame(const Rect& frame) override;

    std::shared_ptr<Specifier> specifier() const { return specifier_.lock(); }
    const Label& titleLabel() const { return *title_; }
    // The switch of a switch row, else null.
    const std::shared_ptr<Switch>& switchView() const { return switch_; }
    // The field that shows an editable row's value (the live field while edited), else null.
    std::shared_ptr<TextField> valueField() const { return editingField_ ? editingField_ : valueField_; }

    // Where the row stands in its group: the first has the top corners rounded,
    // the last the bottom ones and no separator under it.
    void setGroupPosition(bool first, bool last) { first_ = first; last_ = last; }
    bool isFirstInGroup() const { return first_; }
    bool isLastInGroup() const { return last_; }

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
    void layoutSubviews();

    std::weak_ptr<Specifier> specifier_;
    std::shared_ptr<Label> title_;
    std::shared_ptr<Switch> switch_;
    std::shared_ptr<TextField> valueField_;
    std::shared_ptr<TextField> editingField_;
    bool on_ = false;
    bool first_ = true, last_ = true;
    std::string text_;
    std::function<void()> onSelect_;
};

} // namespace platform
