#pragma once
// A button: a picture or a title for the normal state, and an action run when a
// touch ends inside it.

#include "platform/uikit/Image.h"
#include "platform/uikit/View.h"

namespace platform {

class Button : public View {
public:
    using View::View;
    const runtime::Class& objectClass() const override;

    void setImage(std::shared_ptr<Image> image) { image_ = std::move(image); }
    const std::shared_ptr<Image>& image() const { return image_; }
    void setTitle(const std::string& title) { title_ = title; }
    const std::string& title() const { return title_; }
    void setShowsTouchWhenHighlighted(bool shows) { highlights_ = shows; }
    bool showsTouchWhenHighlighted() const { return highlights_; }

    // The action for a touch that ends inside; the button is passed as the sender.
    void setAction(std::function<void(Button&)> action) { action_ = std::move(action); }
    void touchUpInside() override;

private:
    std::shared_ptr<Image> image_;
    std::string title_;
    bool highlights_ = false;
    std::function<void(Button&)> action_;
};

} // namespace platform
