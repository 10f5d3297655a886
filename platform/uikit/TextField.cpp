/*
 * Implements the first responder through the Application's single first responder, and typing one
 * key at a time. Each key becomes a proposed replacement range, measured in UTF-16 units, over the
 * UTF-8 text. The delegate sees that range first, and the text changes only if the delegate
 * agrees.
 */
#include "platform/uikit/TextField.h"

#include "platform/foundation/Value.h"
#include "platform/uikit/Application.h"

namespace platform {

const runtime::Class& TextField::objectClass() const { return runtime::Class::define("UITextField", "UIView"); }

bool TextField::becomeFirstResponder() {
    Application::shared().setFirstResponder(std::static_pointer_cast<TextField>(shared_from_this()));
    return true;
}

bool TextField::resignFirstResponder() {
    auto& app = Application::shared();
    // Clears the application's responder only when this field holds it, and reports success either
    // way.
    if (app.firstResponder().get() == this) app.setFirstResponder(nullptr);
    return true;
}

bool TextField::isFirstResponder() const { return Application::shared().firstResponder().get() == this; }

namespace {
// Start of the last UTF-8 character of the text.
std::size_t lastCharacterStart(const std::string& text) {
    if (text.empty()) return 0;
    std::size_t i = text.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) --i;
    return i;
}
} // namespace

void TextField::typeKey(const std::string& key) {
    auto keep = shared_from_this(); // the delegate may close what holds this field
    bool deleting = key == "\b";
    Range range;
    std::size_t cut = text_.size();
    if (deleting) {
        if (text_.empty()) return;
        cut = lastCharacterStart(text_);
        // For "aé" the cut is byte 1, giving location utf16Length("a") = 1 and length 1.
        range = {utf16Length(text_.substr(0, cut)), utf16Length(text_.substr(cut))};
    } else {
        // An insertion is an empty range at the end of the text.
        range = {utf16Length(text_), 0};
    }
    std::string replacement = deleting ? "" : key;
    // A declining delegate stops the change before the text is touched; with no delegate every key
    // applies.
    if (auto delegate = delegate_.lock())
        if (!delegate->textField(*this, range, replacement)) return;
    if (deleting)
        text_.erase(cut);
    else
        text_ += key;
}

void TextField::pressReturn() {
    auto keep = shared_from_this();
    if (auto delegate = delegate_.lock()) delegate->textFieldShouldReturn(*this);
}

} // namespace platform
