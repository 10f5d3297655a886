/*
 * A view that only stores how its text should look: text, alignment, colour, size and weight, line
 * count, the fit-to-width flag and an optional shadow. Setters assign as given, without checks.
 * The defaults give black, left-aligned, 17-point regular text on one line with no shadow.
 */
#pragma once

#include "platform/uikit/Typesetter.h"
#include "platform/uikit/View.h"

namespace platform {

class Label : public View {
public:
    using View::View;
    const runtime::Class& objectClass() const override;

    const std::string& text() const { return text_; }
    void setText(const std::string& text) { text_ = text; }
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment alignment) { alignment_ = alignment; }
    const Color& textColor() const { return textColor_; }
    void setTextColor(const Color& color) { textColor_ = color; }
    double fontSize() const { return fontSize_; }
    bool isBold() const { return bold_; }
    void setFont(double size, bool bold) { fontSize_ = size; bold_ = bold; }
    void setAdjustsFontSizeToFitWidth(bool adjusts) { adjusts_ = adjusts; }
    bool adjustsFontSizeToFitWidth() const { return adjusts_; }
    // Stored as given; no range is enforced here.
    void setNumberOfLines(int lines) { lines_ = lines; }
    int numberOfLines() const { return lines_; }
    void setShadow(const Color& color, Size offset) { shadowColor_ = color; shadowOffset_ = offset; }
    const std::optional<Color>& shadowColor() const { return shadowColor_; }
    Size shadowOffset() const { return shadowOffset_; }

private:
    std::string text_;
    TextAlignment alignment_ = TextAlignment::Left;
    Color textColor_ = Color::black();
    double fontSize_ = 17;
    bool bold_ = false;
    bool adjusts_ = false;
    int lines_ = 1;
    // Stays empty until setShadow is called, so an offset never makes a shadow on its own.
    std::optional<Color> shadowColor_;
    Size shadowOffset_;
};

} // namespace platform
