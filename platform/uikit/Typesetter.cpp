#include "platform/uikit/Typesetter.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace platform {

namespace {

// Nimbus Sans has Helvetica's widths; DejaVu Sans brings Arabic and Hebrew,
// Droid Sans Fallback the Chinese, Japanese and Korean characters in one small
// font. Emoji come from Noto Color Emoji through the font configuration's own
// fallback: named in this list it would take the digits too, which it also has.
constexpr const char* kFamilies = "Nimbus Sans, DejaVu Sans, Droid Sans Fallback";

// One font map and one measuring context for the process, released at exit.
// The caches of cairo and the font configuration stay until the process ends:
// cairo's reset and the font configuration's own end would find fonts that the
// other still holds, and abort. (What the font configuration keeps is left to
// the leak checker's suppressions, tests/lsan.supp.)
struct Shared {
    PangoFontMap* map = nullptr;
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    cairo_font_options_t* options = nullptr;
};

Shared& shared();

void release() {
    Shared& s = shared();
    if (s.cr) cairo_destroy(s.cr);
    if (s.surface) cairo_surface_destroy(s.surface);
    if (s.options) cairo_font_options_destroy(s.options);
    if (s.map) g_object_unref(s.map);
    s = Shared{};
}

Shared& shared() {
    static Shared s;
    static const bool made = [] {
        s.map = pango_cairo_font_map_new();
        s.surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
        s.cr = cairo_create(s.surface);
        // Unhinted metrics: a width measured here is the width drawn anywhere.
        s.options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(s.options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(s.options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_antialias(s.options, CAIRO_ANTIALIAS_GRAY);
        std::atexit(release);
        return true;
    }();
    (void)made;
    return s;
}

struct LayoutDeleter {
    void operator()(PangoLayout* layout) const { g_object_unref(layout); }
};
using LayoutPtr = std::unique_ptr<PangoLayout, LayoutDeleter>;

// A layout of one paragraph in the font, for drawing into cr (or measuring).
LayoutPtr makeLayout(cairo_t* cr, const std::string& text, Font font) {
    Shared& s = shared();
    PangoContext* context = pango_font_map_create_context(s.map);
    pango_cairo_update_context(cr ? cr : s.cr, context);
    pango_cairo_context_set_font_options(context, s.options);
    LayoutPtr layout(pango_layout_new(context));
    g_object_unref(context);
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, kFamilies);
    pango_font_description_set_weight(description, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_absolute_size(description, std::max(font.size, 0.5) * PANGO_SCALE);
    pango_layout_set_font_description(layout.get(), description);
    pango_font_description_free(description);
    // Invalid UTF-8 would be refused whole: such bytes are shown as replacement characters.
    gchar* valid = g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size()));
    pango_layout_set_text(layout.get(), valid, -1);
    g_free(valid);
    return layout;
}

// Up to the first line break: a new line, a carriage return or U+2028.
std::string firstLine(const std::string& text) {
    return text.substr(0, std::min(text.find_first_of("\n\r"), text.find("\xE2\x80\xA8")));
}

// The layout of one line, cut to the width; a layout with no width set never wraps.
LayoutPtr lineLayout(cairo_t* cr, const std::string& text, Font font, double width, LineBreakMode mode) {
    LayoutPtr layout = makeLayout(cr, firstLine(text), font);
    if (width >= 0) {
        pango_layout_set_width(layout.get(), static_cast<int>(width * PANGO_SCALE));
        pango_layout_set_ellipsize(layout.get(),
                                   mode == LineBreakMode::TailTruncation ? PANGO_ELLIPSIZE_END : PANGO_ELLIPSIZE_NONE);
        pango_layout_set_wrap(layout.get(), PANGO_WRAP_CHAR);
        pango_layout_set_height(layout.get(), 0); // one line only
    }
    return layout;
}

Font fontOf(PangoLayout* layout) {
    const PangoFontDescription* description = pango_layout_get_font_description(layout);
    return Font{pango_units_to_double(pango_font_description_get_size(description)),
                pango_font_description_get_weight(description) >= PANGO_WEIGHT_BOLD};
}

Typesetter::Line describe(PangoLayout* layout, double width) {
    Typesetter::Line line;
    PangoLayoutLine* first = pango_layout_get_line_readonly(layout, 0);
    const char* text = pango_layout_get_text(layout);
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    int baseline = pango_layout_get_baseline(layout);
    if (first) {
        PangoRectangle lineRect;
        pango_layout_line_get_extents(first, nullptr, &lineRect);
        line.width = pango_units_to_double(lineRect.width);
        // What the line shows: the text up to where its runs end; an ellipsized
        // line's last run is the ellipsis standing for the rest.
        int end = first->start_index + first->length;
        bool ellipsized = pango_layout_is_ellipsized(layout);
        if (ellipsized) {
            int cut = end;
            for (GSList* run = first->runs; run; run = run->next) {
                auto* glyphs = static_cast<PangoGlyphItem*>(run->data);
                if (!run->next) cut = glyphs->item->offset;
            }
            line.shown = std::string(text, static_cast<std::size_t>(cut)) + "\xE2\x80\xA6";
            // The extents of a cut line are the width it was cut to: measure what it shows.
            LayoutPtr shown = makeLayout(nullptr, line.shown, fontOf(layout));
            PangoRectangle shownRect;
            pango_layout_get_extents(shown.get(), nullptr, &shownRect);
            line.width = pango_units_to_double(shownRect.width);
            // Where not even the ellipsis fits, nothing is drawn.
            if (line.width > width) {
                line.shown.clear();
                line.width = 0;
            }
        } else {
            line.shown = std::string(text + first->start_index, static_cast<std::size_t>(first->length));
        }
        if (width >= 0 && !ellipsized && line.width > width) line.width = width;
    }
    line.height = pango_units_to_double(logical.height > 0 ? logical.height : 0);
    if (line.height <= 0) {
        // An empty line is as high as the font's line.
        PangoFontMetrics* metrics = pango_context_get_metrics(pango_layout_get_context(layout),
                                                              pango_layout_get_font_description(layout), nullptr);
        line.ascent = pango_units_to_double(pango_font_metrics_get_ascent(metrics));
        line.height = line.ascent + pango_units_to_double(pango_font_metrics_get_descent(metrics));
        pango_font_metrics_unref(metrics);
    } else {
        line.ascent = pango_units_to_double(baseline);
    }
    line.unknownGlyphs = pango_layout_get_unknown_glyphs_count(layout);
    return line;
}

} // namespace

const char* Typesetter::families() { return kFamilies; }

Typesetter::Line Typesetter::line(const std::string& text, Font font, double width, LineBreakMode mode) {
    LayoutPtr layout = lineLayout(nullptr, text, font, width, mode);
    return describe(layout.get(), width);
}

double Typesetter::fittingSize(const std::string& text, Font font, double width, double minimum) {
    double natural = Typesetter::width(text, font);
    if (natural <= width || natural <= 0) return font.size;
    // Widths grow in proportion to the size, less a little rounding of each glyph.
    double size = font.size * width / natural;
    while (size > minimum && Typesetter::width(text, Font{size, font.bold}) > width) size -= 0.5;
    return std::max(size, minimum);
}

double Typesetter::wrappedHeight(const std::string& text, Font font, double width) {
    LayoutPtr layout = makeLayout(nullptr, text, font);
    pango_layout_set_width(layout.get(), static_cast<int>(std::max(width, 1.0) * PANGO_SCALE));
    pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
    PangoRectangle logical;
    pango_layout_get_extents(layout.get(), nullptr, &logical);
    return pango_units_to_double(logical.height);
}

void Typesetter::drawLine(cairo_t* cr, const std::string& text, Font font, Rect box, TextAlignment alignment,
                          LineBreakMode mode) {
    LayoutPtr layout = lineLayout(cr, text, font, box.width, mode);
    Line line = describe(layout.get(), box.width);
    double x = box.x;
    if (alignment == TextAlignment::Center) x = box.x + (box.width - line.width) / 2;
    if (alignment == TextAlignment::Right) x = box.x + box.width - line.width;
    double baseline = box.y + (box.height - line.height) / 2 + line.ascent;
    PangoLayoutLine* first = pango_layout_get_line_readonly(layout.get(), 0);
    if (!first || (line.shown.empty() && !text.empty())) return;
    cairo_save(cr);
    if (mode == LineBreakMode::Clip) {
        cairo_rectangle(cr, box.x, box.y - line.height, box.width, box.height + 2 * line.height);
        cairo_clip(cr);
    }
    cairo_move_to(cr, x, baseline);
    pango_cairo_show_layout_line(cr, first);
    cairo_restore(cr);
}

double Typesetter::drawWrapped(cairo_t* cr, const std::string& text, Font font, double x, double y, double width,
                               TextAlignment alignment) {
    LayoutPtr layout = makeLayout(cr, text, font);
    pango_layout_set_width(layout.get(), static_cast<int>(std::max(width, 1.0) * PANGO_SCALE));
    pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
    pango_layout_set_auto_dir(layout.get(), FALSE);
    pango_layout_set_alignment(layout.get(), alignment == TextAlignment::Center  ? PANGO_ALIGN_CENTER
                                             : alignment == TextAlignment::Right ? PANGO_ALIGN_RIGHT
                                                                                 : PANGO_ALIGN_LEFT);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout.get());
    PangoRectangle logical;
    pango_layout_get_extents(layout.get(), nullptr, &logical);
    return pango_units_to_double(logical.height);
}

} // namespace platform
