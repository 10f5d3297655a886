#pragma once

#include "platform/uikit/View.h"

namespace platform {

// The progress overlay: a dark rounded box with a spinner and a text.
class ProgressHUD : public View {
public:
    using View::View;
    const runtime::Class& objectClass() const override;

    void setText(const std::string& text) { text_ = text; }
    const std::string& text() const { return text_; }
    // Shows the overlay over the given view (the caller also adds it as a subview).
    void showInView(View& view);
    // Marks the work finished (the spinner gives way to a check mark).
    void done() { done_ = true; }
    bool isDone() const { return done_; }
    bool isShowing() const { return showing_; }
    void hide() { showing_ = false; }

private:
    std::string text_;
    bool showing_ = false;
    bool done_ = false;
};

} // namespace platform
