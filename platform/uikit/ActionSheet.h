/*
 * A prompt that offers a list of buttons and tells its delegate which index was tapped, through
 * the clicked hook it overrides from PromptView. The delegate is held weakly, so the sheet never
 * keeps it alive. It adds a destructive button index and a presentation style to PromptView.
 */
#pragma once

#include "platform/uikit/PromptView.h"

namespace platform {

class ActionSheet;

class ActionSheetDelegate {
public:
    virtual ~ActionSheetDelegate() = default;
    // actionSheet:clickedButtonAtIndex:
    virtual void actionSheet(ActionSheet& sheet, int clickedButtonAtIndex) {}
};

// The raw values are fixed and not in display order: BlackOpaque is 1 and BlackTranslucent is 2.
enum class ActionSheetStyle { Automatic = -1, Default = 0, BlackTranslucent = 2, BlackOpaque = 1 };

class ActionSheet : public PromptView {
public:
    ActionSheet() = default;
    ActionSheet(const std::string& title, std::weak_ptr<ActionSheetDelegate> delegate) : delegate_(std::move(delegate)) {
        setTitle(title);
    }
    const runtime::Class& objectClass() const override;

    void setDelegate(std::weak_ptr<ActionSheetDelegate> delegate) { delegate_ = std::move(delegate); }
    int destructiveButtonIndex() const { return destructive_; }
    void setDestructiveButtonIndex(int index) { destructive_ = index; }
    ActionSheetStyle actionSheetStyle() const { return style_; }
    void setActionSheetStyle(ActionSheetStyle style) { style_ = style; }

    void showInView(View& view);

protected:
    void clicked(int index) override;

private:
    std::weak_ptr<ActionSheetDelegate> delegate_;
    // -1 means no button is marked destructive.
    int destructive_ = -1;
    // Automatic (-1) is the value until a style is set.
    ActionSheetStyle style_ = ActionSheetStyle::Automatic;
};

} // namespace platform
