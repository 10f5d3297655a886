/*
 * Implements the life cycle that prompts share, with alert views and action sheets built on it.
 * present puts the prompt on the application's prompt stack and then calls didPresent. pressButton
 * runs the clicked hook and then dismisses. A dismissal runs willDismiss, leaves the stack and
 * then runs didDismiss. Subclasses fill in the hooks by passing them to a weakly held delegate.
 */
#include "platform/uikit/PromptView.h"

#include "platform/uikit/ActionSheet.h"
#include "platform/uikit/AlertView.h"
#include "platform/uikit/Application.h"

namespace platform {

int PromptView::addButtonWithTitle(const std::string& title) {
    buttons_.push_back(title);
    // Answers the new button's index; the first button added gets index 0.
    return static_cast<int>(buttons_.size()) - 1;
}

std::string PromptView::buttonTitleAtIndex(int index) const {
    if (index < 0 || index >= numberOfButtons()) return {};
    return buttons_[static_cast<std::size_t>(index)];
}

void PromptView::present() {
    if (visible_) return;
    visible_ = true;
    Application::shared().pushPrompt(std::static_pointer_cast<PromptView>(shared_from_this()));
    didPresent();
}

void PromptView::pressButton(int index) {
    if (!visible_) return;
    auto keep = shared_from_this();
    clicked(index);
    // Skips a second dismissal when the clicked hook already closed the prompt.
    if (visible_) dismissWithClickedButtonIndex(index, true);
}

void PromptView::dismissWithClickedButtonIndex(int index, bool) {
    if (!visible_) return;
    auto keep = shared_from_this(); // leaving the stack drops the prompt's own hold on itself
    willDismiss(index);
    visible_ = false;
    Application::shared().removePrompt(*this);
    didDismiss(index);
}

// ---- Alert views

AlertView::AlertView(const std::string& title, const std::string& message, std::weak_ptr<AlertViewDelegate> delegate,
                     const std::string& cancelButtonTitle, const std::vector<std::string>& otherButtonTitles)
    : message_(message), delegate_(std::move(delegate)) {
    setTitle(title);
    // With a cancel title, the cancel button is index 0 and the other buttons follow from 1.
    // Without one, the cancel index stays -1 and the other buttons start at 0.
    if (!cancelButtonTitle.empty()) setCancelButtonIndex(addButtonWithTitle(cancelButtonTitle));
    for (const auto& other : otherButtonTitles) addButtonWithTitle(other);
}

const runtime::Class& AlertView::objectClass() const { return runtime::Class::define("UIAlertView", "UIView"); }

void AlertView::setAlertViewStyle(AlertViewStyle style) {
    style_ = style;
    fields_.clear();
    // Default style has no fields, login-and-password has two, and any other style has one.
    int count = style == AlertViewStyle::Default ? 0 : (style == AlertViewStyle::LoginAndPasswordInput ? 2 : 1);
    for (int i = 0; i < count; ++i) {
        // Fields are stacked 31 points apart: the first at y 50, the second at 81.
        auto field = std::make_shared<TextField>(Rect{12, 50 + 31.0 * i, 260, 25});
        // In login-and-password style only the second field hides its text; in secure style the
        // single field does.
        field->setSecureTextEntry(style == AlertViewStyle::SecureTextInput || i == 1);
        fields_.push_back(field);
    }
}

std::shared_ptr<TextField> AlertView::textFieldAtIndex(int index) const {
    if (index < 0 || index >= static_cast<int>(fields_.size())) return nullptr;
    return fields_[static_cast<std::size_t>(index)];
}

void AlertView::show() { present(); }

void AlertView::didPresent() {
    if (!fields_.empty()) fields_.front()->becomeFirstResponder();
}

void AlertView::clicked(int index) {
    if (auto delegate = delegate_.lock()) delegate->alertView(*this, index);
}

void AlertView::willDismiss(int index) {
    if (auto delegate = delegate_.lock()) delegate->alertViewWillDismiss(*this, index);
}

void AlertView::didDismiss(int index) {
    // Fields give up focus before the delegate hears of the dismissal.
    for (auto& field : fields_) field->resignFirstResponder();
    if (auto delegate = delegate_.lock()) delegate->alertViewDidDismiss(*this, index);
}

// ---- Action sheets

const runtime::Class& ActionSheet::objectClass() const { return runtime::Class::define("UIActionSheet", "UIView"); }

void ActionSheet::showInView(View&) { present(); }

void ActionSheet::clicked(int index) {
    if (auto delegate = delegate_.lock()) delegate->actionSheet(*this, index);
}

} // namespace platform
