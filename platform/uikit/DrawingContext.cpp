/*
 * Records drawing calls as a list of Operations while a view draws, and replays them onto cairo
 * later. record installs a fresh context as current around the view's drawRect, so
 * UIGraphicsGetCurrentContext reaches it, and then restores whatever context was current before.
 * Text is measured by the Typesetter when it is recorded, which keeps the shown text and its size.
 * render sets the original text again through the Typesetter, within the recorded rectangle.
 */
#include "platform/uikit/DrawingContext.h"

#include "platform/uikit/View.h"

#include <cairo.h>

namespace platform {

namespace {

DrawingContext*& currentContext() {
    // This points at a context on record's stack, so it is valid only while record runs, and null
    // otherwise.
    static DrawingContext* context = nullptr;
    return context;
}

} // namespace

DrawingContext DrawingContext::record(View& view) {
    DrawingContext context;
    // The previous context is restored afterwards, so a record started from inside another view's
    // drawRect hands the outer context back.
    DrawingContext* previous = currentContext();
    currentContext() = &context;
    view.drawRect(view.bounds());
    currentContext() = previous;
    view.clearNeedsDisplay();
    return context;
}

DrawingContext* DrawingContext::current() { return currentContext(); }

void DrawingContext::fillRect(Rect rect) {
    Operation op;
    op.kind = Operation::Kind::FillRect;
    op.rect = rect;
    // The colour is copied now: a later setFillColor does not change operations already recorded.
    op.color = fill_;
    operations_.push_back(std::move(op));
}

Size DrawingContext::drawText(const std::string& text, Point at, double width, Font font, LineBreakMode mode) {
    Operation op;
    op.kind = Operation::Kind::Text;
    op.text = text;
    Typesetter::Line line = Typesetter::line(text, font, width, mode);
    op.shownText = line.shown;
    op.font = font;
    op.mode = mode;
    // Text takes the current fill colour as its text colour.
    op.color = fill_;
    op.rect = Rect{at.x, at.y, width, line.height};
    Size drawn{line.width, line.height};
    operations_.push_back(std::move(op));
    return drawn;
}

void DrawingContext::drawImage(const std::shared_ptr<Image>& image, Rect rect) {
    // A null image records nothing.
    if (!image) return;
    Operation op;
    op.kind = Operation::Kind::Image;
    op.rect = rect;
    op.image = image;
    operations_.push_back(std::move(op));
}

void DrawingContext::drawImage(const std::shared_ptr<Image>& image, Point at) {
    if (!image) return;
    // Drawn at the image's own size: a 32 x 32 image at (10, 5) fills Rect{10, 5, 32, 32}.
    Size size = image->size();
    drawImage(image, Rect{at.x, at.y, size.width, size.height});
}

double DrawingContext::textWidth(const std::string& text, Font font) { return Typesetter::width(text, font); }

std::string DrawingContext::fitText(const std::string& text, Font font, double width, LineBreakMode mode) {
    return Typesetter::line(text, font, width, mode).shown;
}

void DrawingContext::render(cairo_t* cr) const {
    for (const auto& op : operations_) {
        // Saving here and restoring at the end keeps each operation's colour and transform from
        // reaching the next one.
        cairo_save(cr);
        switch (op.kind) {
        case Operation::Kind::FillRect:
            cairo_set_source_rgba(cr, op.color.red, op.color.green, op.color.blue, op.color.alpha);
            cairo_rectangle(cr, op.rect.x, op.rect.y, op.rect.width, op.rect.height);
            cairo_fill(cr);
            break;
        case Operation::Kind::Text: {
            cairo_set_source_rgba(cr, op.color.red, op.color.green, op.color.blue, op.color.alpha);
            Typesetter::drawLine(cr, op.text, op.font, op.rect, TextAlignment::Left, op.mode);
            break;
        }
        case Operation::Kind::Image: {
            Size size = op.image->size();
            // An empty image or rectangle is skipped, since the scale below divides by the image's
            // size.
            if (size.width <= 0 || size.height <= 0 || op.rect.width <= 0 || op.rect.height <= 0) break;
            cairo_translate(cr, op.rect.x, op.rect.y);
            // Maps the image onto the rectangle: a 64 x 64 image drawn into a 32 x 16 rectangle is
            // scaled by 0.5 and 0.25.
            cairo_scale(cr, op.rect.width / size.width, op.rect.height / size.height);
            cairo_set_source_surface(cr, op.image->surface(), 0, 0);
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
            cairo_paint(cr);
            break;
        }
        }
        cairo_restore(cr);
    }
}

} // namespace platform
