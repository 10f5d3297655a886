#pragma once
// The drawing context of a view that draws itself (drawRect): what the view asks
// for is recorded as a list of operations (fill a rectangle, draw a line of text,
// draw an image) in the view's own coordinates, and rendered with cairo when a
// picture is wanted; text is set by the Typesetter. The fill colour that is current when text is drawn is the
// text's colour, as on the device.

#include "platform/uikit/Geometry.h"
#include "platform/uikit/Image.h"
#include "platform/uikit/Typesetter.h"

#include <memory>
#include <string>
#include <vector>

typedef struct _cairo cairo_t;

namespace platform {

class View;

class DrawingContext {
public:
    struct Operation {
        enum class Kind { FillRect, Text, Image };
        Kind kind = Kind::FillRect;
        // FillRect: the rectangle; Image: where the image is drawn; Text: the
        // origin, the width allowed and the line's height.
        Rect rect;
        Color color;
        // Text: what was asked for, and what fits in the width.
        std::string text;
        std::string shownText;
        Font font;
        LineBreakMode mode = LineBreakMode::TailTruncation;
        std::shared_ptr<Image> image;
    };

    // Records the drawing of a view: a context made current for the view's
    // drawRect with its bounds. The view is marked as drawn.
    static DrawingContext record(View& view);
    // The context of the drawing under way, or null outside one.
    static DrawingContext* current();

    void setFillColor(const Color& color) { fill_ = color; }
    const Color& fillColor() const { return fill_; }
    // CGContextFillRect
    void fillRect(Rect rect);
    // drawAtPoint:forWidth:withFont:lineBreakMode: one line at most `width` wide;
    // answers the size the drawn line takes.
    Size drawText(const std::string& text, Point at, double width, Font font, LineBreakMode mode);
    // drawInRect: scaled into the rectangle; drawAtPoint: at the image's own size.
    void drawImage(const std::shared_ptr<Image>& image, Rect rect);
    void drawImage(const std::shared_ptr<Image>& image, Point at);

    const std::vector<Operation>& operations() const { return operations_; }
    // Renders the operations with cairo in the context's coordinates.
    void render(cairo_t* cr) const;

    // The width of one line of text in the font.
    static double textWidth(const std::string& text, Font font);
    // The text as one line no wider than the width: whole when it fits, else cut
    // (Clip) or cut and ended with an ellipsis (TailTruncation).
    static std::string fitText(const std::string& text, Font font, double width, LineBreakMode mode);

private:
    std::vector<Operation> operations_;
    Color fill_ = Color::black();
};

// UIGraphicsGetCurrentContext
inline DrawingContext* UIGraphicsGetCurrentContext() { return DrawingContext::current(); }

} // namespace platform
