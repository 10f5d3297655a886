#pragma once
// What alert views and action sheets share: a title, buttons by index, a place on
// the app's stack of prompts, a person's press and a dismissal from code. A
// dismissal from code runs no button handling.

#include "platform/uikit/View.h"

namespace platform {

class PromptView : public View {
public:
    using View::View;

    const std::string& title() const { return title_; }
    void setTitle(const std::string& title) { title_ = title; }
    int addButtonWithTitle(const std::string& title);
    int numberOfButtons() const { return static_cast<int>(buttons_.size()); }
    std::string buttonTitleAtIndex(int index) const;
    const std::vector<std::string>& buttonTitles() const { return buttons_; }
    int cancelButtonIndex() const { return cancelIndex_; }
    void setCancelButtonIndex(int index) { cancelIndex_ = index; }

    bool isVisible() const { return visible_; }

    // A person presses the button: the delegate's clicked handler, then the dismissal.
    void pressButton(int index);
    // Closes the prompt as if that index had been chosen, without the clicked handler.
    void dismissWithClickedButtonIndex(int index, bool animated);

protected:
    // Puts the prompt on top of the current app's prompts; it keeps itself alive there.
    void present();
    virtual void clicked(int index) = 0;
    virtual void willDismiss(int index) {}
    virtual void didDismiss(int index) {}
    virtual void didPresent() {}

private:
    std::string title_;
    std::vector<std::string> buttons_;
    int cancelIndex_ = -1;
    bool visible_ = false;
};

} // namespace platform
