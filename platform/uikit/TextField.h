#pragma once
// A text field. Typing goes key by key through the delegate's check, as on the
// device: the delegate sees the proposed change before the text changes.

#include "platform/uikit/View.h"

namespace platform {

class TextField;

struct Range {
    std::size_t location = 0, length = 0;
};

enum class KeyboardType { Default = 0, ASCIICapable = 1, NumberPad = 4 };
enum class AutocapitalizationType { None = 0, Words = 1, Sentences = 2, AllCharacters = 3 };
enum class TextBorderStyle { None = 0, RoundedRect = 3 };

class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    // textField:shouldChangeCharactersInRange:replacementString:
    virtual bool textField(TextField& field, Range range, const std::string& replacement) { return true; }
    // textFieldShouldReturn:
    virtual bool textFieldShouldReturn(TextField& field) { return true; }
};

class TextField : public View {
public:
    using View::View;
    const runtime::Class& objectClass() const override;

    const std::string& text() const { return text_; }
    void setText(const std::string& text) { text_ = text; }
    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(const std::string& placeholder) { placeholder_ = placeholder; }
    bool isSecureTextEntry() const { return secure_; }
    void setSecureTextEntry(bool secure) { secure_ = secure; }
    KeyboardType keyboardType() const { return keyboard_; }
    void setKeyboardType(KeyboardType type) { keyboard_ = type; }
    AutocapitalizationType autocapitalizationType() const { return autocap_; }
    // A field of its own (an alert's) has a rounded box; one inside a table row has none.
    TextBorderStyle borderStyle() const { return border_; }
    void setBorderStyle(TextBorderStyle style) { border_ = style; }
    void setAutocapitalizationType(AutocapitalizationType type) { autocap_ = type; }

    void setDelegate(std::weak_ptr<TextFieldDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<TextFieldDelegate> delegate() const { return delegate_.lock(); }

    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const;

    // A person presses one key: a character (UTF-8) or "\b" for delete. The change
    // is made only when the delegate allows it.
    void typeKey(const std::string& key);
    // The Return key.
    void pressReturn();

private:
    std::string text_;
    std::string placeholder_;
    bool secure_ = false;
    KeyboardType keyboard_ = KeyboardType::Default;
    AutocapitalizationType autocap_ = AutocapitalizationType::Sentences;
    TextBorderStyle border_ = TextBorderStyle::RoundedRect;
    std::weak_ptr<TextFieldDelegate> delegate_;
};

} // namespace platform
