/*
 * Wraps cairo for the simulator's drawing: path helpers that add a rounded rectangle and then fill
 * or stroke it, and converters between image surfaces and in-memory PNG bytes. The PNG helpers
 * adapt cairo's stream callbacks to a std::string, one appending written chunks and one handing
 * out bytes from a read position.
 */
#include "sim/CairoDrawing.h"

#include <algorithm>
#include <cmath>

namespace sim {

namespace {

// Cairo's write callback: the closure is the std::string being filled, and each chunk is appended
// in order.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

} // namespace

void CairoDrawing::roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    // Clamping keeps opposite corners from overlapping: w=40, h=10, r=8 gives r=5, so the short
    // sides become full semicircles.
    r = std::min({r, w / 2, h / 2});
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

std::string CairoDrawing::pngBytes(cairo_surface_t* surface) {
    std::string png;
    cairo_surface_write_to_png_stream(surface, appendBytes, &png);
    return png;
}

cairo_surface_t* CairoDrawing::surfaceFromPNG(const std::string& png) {
    struct Reader {
        const std::string& bytes;
        std::size_t at = 0;
    } reader{png};
    cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(
        [](void* closure, unsigned char* data, unsigned int length) {
            auto* r = static_cast<Reader*>(closure);
            // A request past the last byte is a read error, which makes cairo fail on truncated
            // data; at never exceeds the size, so the subtraction cannot wrap.
            if (r->bytes.size() - r->at < length) return CAIRO_STATUS_READ_ERROR;
            std::copy_n(r->bytes.data() + r->at, length, data);
            r->at += length;
            return CAIRO_STATUS_SUCCESS;
        },
        &reader);
    // On failure cairo still returns an error surface, which must be destroyed before returning
    // null.
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) return surface;
    cairo_surface_destroy(surface);
    return nullptr;
}

void CairoDrawing::fillAndOutline(cairo_t* cr, Rgba fill, Rgba stroke, double width) {
    cairo_set_source_rgba(cr, fill.red, fill.green, fill.blue, fill.alpha);
    // Fill_preserve keeps the path so that the outline traces the same shape; the stroke in
    // outline then clears it.
    cairo_fill_preserve(cr);
    outline(cr, stroke, width);
}

void CairoDrawing::outline(cairo_t* cr, Rgba stroke, double width) {
    cairo_set_source_rgba(cr, stroke.red, stroke.green, stroke.blue, stroke.alpha);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

} // namespace sim
