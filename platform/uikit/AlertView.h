/*
 * A prompt with a title, a message and buttons. Its weakly held delegate hears of a tap, then of
 * the dismissal before and after, through the PromptView hooks it overrides. The style is set
 * through its own out-of-line setter. fields_ holds the text fields that textFieldAtIndex hands
 * out, and that method answers null for a style without the field.
 */
#pragma once

#include "platform/uikit/PromptView.h"
#include "platform/uikit/TextField.h"

namespace platform {

class AlertView;

// Every method has an empty default, so a delegate overrides only the calls it needs.
class AlertViewDelegate {
public:
    virtual ~AlertViewDelegate() = default;
    // alertView:clickedButtonAtIndex:
    virtual void alertView(AlertView& alert, int clickedButtonAtIndex) {}
    // alertView:willDismissWithButtonIndex:
    virtual void alertViewWillDismiss(AlertView& alert, int buttonIndex) {}
    // alertView:didDismissWithButtonIndex:
    virtual void alertViewDidDismiss(AlertView& alert, int buttonIndex) {}
};

// The raw values are fixed numbers, so keep them as they stand.
enum class AlertViewStyle { Default = 0, SecureTextInput = 1, PlainTextInput = 2, LoginAndPasswordInput = 3 };

class AlertView : public PromptView {
public:
    AlertView() = default;
    // The cancel button, when given, is index 0 and the others follow.
    AlertView(const std::string& title, const std::string& message, std::weak_ptr<AlertViewDelegate> delegate,
              const std::string& cancelButtonTitle, const std::vector<std::string>& otherButtonTitles = {});
    const runtime::Class& objectClass() const override;

    const std::string& message() const { return message_; }
    void setMessage(const std::string& message) { message_ = message; }
    void setDelegate(std::weak_ptr<AlertViewDelegate> delegate) { delegate_ = std::move(delegate); }
    // Null once the delegate has been destroyed, so callers must check the result before using it.
    std::shared_ptr<AlertViewDelegate> delegate() const { return delegate_.lock(); }

    AlertViewStyle alertViewStyle() const { return style_; }
    void setAlertViewStyle(AlertViewStyle style);
    // The text field at the index; null for a style without it.
    std::shared_ptr<TextField> textFieldAtIndex(int index) const;

    void show();

protected:
    void clicked(int index) override;
    void willDismiss(int index) override;
    void didDismiss(int index) override;
    // Overridden along with the three dismissal hooks, so that PromptView's presentation reaches
    // the alert.
    void didPresent() override;

private:
    std::string message_;
    std::weak_ptr<AlertViewDelegate> delegate_;
    AlertViewStyle style_ = AlertViewStyle::Default;
    // Shared pointers, so a field handed out by textFieldAtIndex stays usable while the alert
    // holds it.
    std::vector<std::shared_ptr<TextField>> fields_;
};

} // namespace platform
