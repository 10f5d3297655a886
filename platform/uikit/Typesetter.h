#pragma once
// Text as the tablet sets it. One system font, Nimbus Sans (Helvetica's
// metrics, so labels made for the tablet fit as they do there), with fallback
// fonts for what it lacks: Chinese, Japanese and Korean, Arabic and Hebrew, and
// emoji. Pango shapes, measures, wraps and ellipsizes; right-to-left runs come
// out in reading order; cairo draws. Everything that measures or draws text, the
// drawing context of the views and the simulator's pictures alike, comes here,
// so what is measured is what is drawn.

#include "platform/uikit/Geometry.h"

#include <string>

typedef struct _cairo cairo_t;

namespace platform {

struct Font {
    double size = 17;
    bool bold = false;
    static Font systemFontOfSize(double size) { return {size, false}; }
    static Font boldSystemFontOfSize(double size) { return {size, true}; }
};

enum class LineBreakMode { Clip, TailTruncation };
enum class TextAlignment { Left = 0, Center = 1, Right = 2 };

class Typesetter {
public:
    // The font families asked for, in order; Pango takes each character from the
    // first that has it.
    static const char* families();

    // One line of text set in a width (none when width < 0): what is drawn.
    struct Line {
        std::string shown;    // the text as drawn, "…" where it was cut
        double width = 0;     // of the shown text
        double height = 0;    // the line's height
        double ascent = 0;    // from its top to the baseline
        int unknownGlyphs = 0; // characters no font had (drawn as boxes)
    };
    // The first line of the text (up to a line break), cut to the width at the
    // tail with an ellipsis (TailTruncation) or plainly (Clip).
    static Line line(const std::string& text, Font font, double width = -1,
                     LineBreakMode mode = LineBreakMode::TailTruncation);
    static double width(const std::string& text, Font font) { return line(text, font).width; }
    static double lineHeight(Font font) { return line("", font).height; }
    // The size at which the line fits the width, at most the font's own and at
    // least the minimum (UILabel's adjustsFontSizeToFitWidth).
    static double fittingSize(const std::string& text, Font font, double width, double minimum);
    // The height of the text wrapped at word boundaries to the width.
    static double wrappedHeight(const std::string& text, Font font, double width);

    // Draws one line in the box, centred vertically, aligned in the box's width.
    static void drawLine(cairo_t* cr, const std::string& text, Font font, Rect box, TextAlignment alignment,
                         LineBreakMode mode = LineBreakMode::TailTruncation);
    // Draws the text wrapped to the width from (x, y); answers the height used.
    static double drawWrapped(cairo_t* cr, const std::string& text, Font font, double x, double y, double width,
                              TextAlignment alignment);
};

} // namespace platform
