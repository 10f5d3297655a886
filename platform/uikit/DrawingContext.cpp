#include "platform/uikit/DrawingContext.h"

#include "platform/uikit/FontFace.h"
#include "platform/uikit/View.h"

#include <cairo.h>

namespace platform {

namespace {

DrawingContext*& currentContext() {
    static DrawingContext* context = nullptr;
    return context;
}

// A scratch cairo context for measuring text, made for each measurement: one
// kept for good would still hold the fonts when they are released at exit.
class MeasuringContext {
public:
    MeasuringContext() : surface_(cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1)), cr_(cairo_create(surface_)) {}
    ~MeasuringContext() {
        cairo_destroy(cr_);
        cairo_surface_destroy(surface_);
    }
    MeasuringContext(const MeasuringContext&) = delete;
    MeasuringContext& operator=(const MeasuringContext&) = delete;
    cairo_t* get() const { return cr_; }

private:
    cairo_surface_t* surface_;
    cairo_t* cr_;
};

void useFont(cairo_t* cr, Font font) {
    cairo_set_font_face(cr, FontFace::system(font.bold));
    cairo_set_font_size(cr, font.size);
}

double lineHeight(Font font) {
    MeasuringContext scratch;
    cairo_t* cr = scratch.get();
    useFont(cr, font);
    cairo_font_extents_t extents;
    cairo_font_extents(cr, &extents);
    return extents.height;
}

} // namespace

DrawingContext DrawingContext::record(View& view) {
    DrawingContext context;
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
    op.color = fill_;
    operations_.push_back(std::move(op));
}

Size DrawingContext::drawText(const std::string& text, Point at, double width, Font font, LineBreakMode mode) {
    Operation op;
    op.kind = Operation::Kind::Text;
    op.text = text;
    op.shownText = fitText(text, font, width, mode);
    op.font = font;
    op.color = fill_;
    double height = lineHeight(font);
    op.rect = Rect{at.x, at.y, width, height};
    Size drawn{textWidth(op.shownText, font), height};
    operations_.push_back(std::move(op));
    return drawn;
}

void DrawingContext::drawImage(const std::shared_ptr<Image>& image, Rect rect) {
    if (!image) return;
    Operation op;
    op.kind = Operation::Kind::Image;
    op.rect = rect;
    op.image = image;
    operations_.push_back(std::move(op));
}

void DrawingContext::drawImage(const std::shared_ptr<Image>& image, Point at) {
    if (!image) return;
    Size size = image->size();
    drawImage(image, Rect{at.x, at.y, size.width, size.height});
}

double DrawingContext::textWidth(const std::string& text, Font font) {
    MeasuringContext scratch;
    cairo_t* cr = scratch.get();
    useFont(cr, font);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text.c_str(), &extents);
    return extents.x_advance;
}

std::string DrawingContext::fitText(const std::string& text, Font font, double width, LineBreakMode mode) {
    std::string line = text.substr(0, text.find('\n'));
    if (textWidth(line, font) <= width) return line;
    const std::string ellipsis = mode == LineBreakMode::TailTruncation ? "\xE2\x80\xA6" : "";
    // Where each character starts; the longest start of the line that fits with
    // the ellipsis is found by halving, so a long name costs a few measurements.
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < line.size(); ++i)
        if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) starts.push_back(i);
    std::size_t low = 0, high = starts.size(); // characters kept: low fits, more than high does not
    while (low < high) {
        std::size_t mid = (low + high + 1) / 2;
        std::size_t bytes = mid < starts.size() ? starts[mid] : line.size();
        if (textWidth(line.substr(0, bytes) + ellipsis, font) <= width)
            low = mid;
        else
            high = mid - 1;
    }
    std::string kept = line.substr(0, low < starts.size() ? starts[low] : line.size());
    if (low == 0 && textWidth(ellipsis, font) > width) return std::string();
    return kept + ellipsis;
}

void DrawingContext::render(cairo_t* cr) const {
    for (const auto& op : operations_) {
        cairo_save(cr);
        switch (op.kind) {
        case Operation::Kind::FillRect:
            cairo_set_source_rgba(cr, op.color.red, op.color.green, op.color.blue, op.color.alpha);
            cairo_rectangle(cr, op.rect.x, op.rect.y, op.rect.width, op.rect.height);
            cairo_fill(cr);
            break;
        case Operation::Kind::Text: {
            useFont(cr, op.font);
            cairo_font_extents_t extents;
            cairo_font_extents(cr, &extents);
            cairo_set_source_rgba(cr, op.color.red, op.color.green, op.color.blue, op.color.alpha);
            cairo_move_to(cr, op.rect.x, op.rect.y + extents.ascent);
            cairo_show_text(cr, op.shownText.c_str());
            break;
        }
        case Operation::Kind::Image: {
            Size size = op.image->size();
            if (size.width <= 0 || size.height <= 0 || op.rect.width <= 0 || op.rect.height <= 0) break;
            cairo_translate(cr, op.rect.x, op.rect.y);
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
