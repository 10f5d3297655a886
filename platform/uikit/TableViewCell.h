#pragma once
// One row of a table view. A default-style cell shows a line of text with an
// optional image on its left and an accessory on its right; the table tells it
// when it is highlighted, selected, in editing mode (the delete control and the
// reorder handle) and when its delete confirmation is shown. Subclasses that draw
// their own row learn of every such change in willTransitionToState.

#include "platform/uikit/Image.h"
#include "platform/uikit/View.h"

#include <memory>
#include <string>

namespace platform {

class TableView;

enum class TableViewCellStyle { Default = 0, Value1 = 1, Value2 = 2, Subtitle = 3 };
enum class TableViewCellAccessoryType { None = 0, DisclosureIndicator = 1, DetailDisclosureButton = 2, Checkmark = 3 };
enum class TableViewCellSelectionStyle { None = 0, Blue = 1, Gray = 2 };
enum class TableViewCellEditingStyle { None = 0, Delete = 1, Insert = 2 };

// The states a cell passes into, as a mask.
enum TableViewCellStateMask : unsigned {
    TableViewCellStateDefaultMask = 0,
    TableViewCellStateShowingEditControlMask = 1 << 0,
    TableViewCellStateShowingDeleteConfirmationMask = 1 << 1,
};

class TableViewCell : public View {
public:
    // initWithStyle:reuseIdentifier:
    TableViewCell(TableViewCellStyle style, std::string reuseIdentifier);
    const runtime::Class& objectClass() const override;

    TableViewCellStyle style() const { return style_; }
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }

    // The default cell's text and image (textLabel.text, imageView.image).
    const std::string& text() const { return text_; }
    void setText(const std::string& text) { text_ = text; }
    const std::shared_ptr<Image>& image() const { return image_; }
    void setImage(std::shared_ptr<Image> image) { image_ = std::move(image); }
    TableViewCellAccessoryType accessoryType() const { return accessory_; }
    void setAccessoryType(TableViewCellAccessoryType type) { accessory_ = type; }
    TableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
    void setSelectionStyle(TableViewCellSelectionStyle style) { selectionStyle_ = style; }

    // What a person's screen reader says of the row: its text.
    virtual std::string accessibilityLabel() const { return text_; }

    // ---- State, set by the table
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted, bool animated = false);
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected, bool animated = false);
    bool isEditing() const { return editing_; }
    void setEditing(bool editing, bool animated = false);
    bool showingDeleteConfirmation() const { return deleteConfirmation_; }
    // The editing controls the table gives the row while editing.
    TableViewCellEditingStyle editingStyle() const { return editingStyle_; }
    bool showsReorderControl() const { return reorder_; }
    bool shouldIndentWhileEditing() const { return indent_; }
    const std::string& deleteConfirmationTitle() const { return confirmationTitle_; }

    // Called before the cell changes to the state of the mask.
    virtual void willTransitionToState(unsigned state) {}
    virtual void didTransitionToState(unsigned state) {}

    // A touch on the row goes to its table.
    void touchUpInside() override;
    TableView* tableView() const;

private:
    friend class TableView;
    void setEditingControls(TableViewCellEditingStyle style, bool reorder, bool indent);
    void setShowingDeleteConfirmation(bool shown, const std::string& title);
    unsigned stateMask(bool editing, bool confirmation) const;

    TableViewCellStyle style_;
    std::string reuseIdentifier_;
    std::string text_;
    std::shared_ptr<Image> image_;
    TableViewCellAccessoryType accessory_ = TableViewCellAccessoryType::None;
    TableViewCellSelectionStyle selectionStyle_ = TableViewCellSelectionStyle::Blue;
    bool highlighted_ = false;
    bool selected_ = false;
    bool editing_ = false;
    bool deleteConfirmation_ = false;
    TableViewCellEditingStyle editingStyle_ = TableViewCellEditingStyle::None;
    bool reorder_ = false;
    bool indent_ = true;
    std::string confirmationTitle_;
};

} // namespace platform
