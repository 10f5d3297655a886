#include "sim/Shot.h"

#include "platform/foundation/PropertyList.h"
#include "platform/preferences/Specifier.h"
#include "platform/preferences/SpecifierCell.h"
#include "platform/uikit/ActionSheet.h"
#include "platform/uikit/AlertView.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/FontFace.h"
#include "sim/CairoDrawing.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/ProgressHUD.h"
#include "platform/uikit/ProgressView.h"
#include "platform/uikit/DrawingContext.h"
#include "platform/uikit/ScrollView.h"
#include "platform/uikit/TableView.h"
#include "platform/uikit/TextField.h"
#include "platform/uikit/ViewController.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <vector>

namespace sim {

using namespace platform;

namespace {

void setColor(cairo_t* cr, const Color& c) { cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha); }

void useFont(cairo_t* cr, double size, bool bold) {
    cairo_set_font_face(cr, FontFace::system(bold));
    cairo_set_font_size(cr, size);
}

double textWidth(cairo_t* cr, const std::string& text) {
    cairo_text_extents_t ext;
    cairo_text_extents(cr, text.c_str(), &ext);
    return ext.x_advance;
}

// Words laid into lines no wider than the width; a word too long for a line stays whole.
std::vector<std::string> wrap(cairo_t* cr, const std::string& text, double width) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t i = 0;
    while (i <= text.size()) {
        std::size_t j = text.find_first_of(" \n", i);
        if (j == std::string::npos) j = text.size();
        std::string word = text.substr(i, j - i);
        std::string candidate = line.empty() ? word : line + " " + word;
        if (!line.empty() && textWidth(cr, candidate) > width) {
            lines.push_back(line);
            line = word;
        } else {
            line = candidate;
        }
        if (j < text.size() && text[j] == '\n') {
            lines.push_back(line);
            line.clear();
        }
        i = j + 1;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// One line of text in a box, vertically centred, aligned as asked.
void drawTextLine(cairo_t* cr, const std::string& text, Rect box, TextAlignment alignment) {
    cairo_font_extents_t font;
    cairo_font_extents(cr, &font);
    double width = textWidth(cr, text);
    double x = box.x;
    if (alignment == TextAlignment::Center) x = box.x + (box.width - width) / 2;
    if (alignment == TextAlignment::Right) x = box.x + box.width - width;
    double y = box.y + (box.height - (font.ascent + font.descent)) / 2 + font.ascent;
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, text.c_str());
}

// Wrapped lines from the top of a box; returns the height used.
double drawWrapped(cairo_t* cr, const std::string& text, double x, double y, double width, TextAlignment alignment) {
    cairo_font_extents_t font;
    cairo_font_extents(cr, &font);
    double lineHeight = font.height;
    auto lines = wrap(cr, text, width);
    for (std::size_t i = 0; i < lines.size(); ++i)
        drawTextLine(cr, lines[i], Rect{x, y + lineHeight * static_cast<double>(i), width, lineHeight}, alignment);
    return lineHeight * static_cast<double>(lines.size());
}

double wrappedHeight(cairo_t* cr, const std::string& text, double width) {
    cairo_font_extents_t font;
    cairo_font_extents(cr, &font);
    return font.height * static_cast<double>(wrap(cr, text, width).size());
}

void drawImage(cairo_t* cr, const Image& image, Rect box, bool keepAspect) {
    Size size = image.size();
    if (size.width <= 0 || size.height <= 0 || box.width <= 0 || box.height <= 0) return;
    double sx = box.width / size.width, sy = box.height / size.height;
    double ox = box.x, oy = box.y;
    if (keepAspect) {
        double s = std::min(sx, sy);
        ox += (box.width - size.width * s) / 2;
        oy += (box.height - size.height * s) / 2;
        sx = sy = s;
    }
    cairo_save(cr);
    cairo_translate(cr, ox, oy);
    cairo_scale(cr, sx, sy);
    cairo_set_source_surface(cr, image.surface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_restore(cr);
}

// A line cut short at the end with an ellipsis so that it fits the width, as a
// one-line label on the device ends a text it cannot show whole.
std::string truncatedToWidth(cairo_t* cr, const std::string& text, double width) {
    if (textWidth(cr, text) <= width) return text;
    const std::string ellipsis = "\xE2\x80\xA6";
    std::string kept = text;
    while (!kept.empty()) {
        std::size_t cut = kept.size() - 1;
        while (cut > 0 && (static_cast<unsigned char>(kept[cut]) & 0xC0) == 0x80) --cut;
        kept.erase(cut);
        if (textWidth(cr, kept + ellipsis) <= width) break;
    }
    return kept + ellipsis;
}

void drawLabel(cairo_t* cr, const Label& label) {
    if (label.text().empty()) return;
    Rect box = label.bounds();
    double size = label.fontSize();
    useFont(cr, size, label.isBold());
    bool oneLine = label.numberOfLines() == 1;
    if (oneLine && label.adjustsFontSizeToFitWidth()) {
        while (size > 6 && textWidth(cr, label.text()) > box.width) useFont(cr, --size, label.isBold());
    }
    const std::string text = oneLine ? truncatedToWidth(cr, label.text(), box.width) : label.text();
    auto draw = [&](double dx, double dy) {
        Rect at{box.x + dx, box.y + dy, box.width, box.height};
        if (oneLine)
            drawTextLine(cr, text, at, label.textAlignment());
        else
            drawWrapped(cr, text, at.x, at.y, at.width, label.textAlignment());
    };
    if (const auto& shadow = label.shadowColor()) {
        setColor(cr, *shadow);
        draw(label.shadowOffset().width, label.shadowOffset().height);
    }
    setColor(cr, label.textColor());
    draw(0, 0);
}

void drawSpinner(cairo_t* cr, double cx, double cy) {
    cairo_set_line_width(cr, 3);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int i = 0; i < 12; ++i) {
        double a = i * M_PI / 6;
        cairo_set_source_rgba(cr, 1, 1, 1, 0.25 + 0.75 * i / 11.0);
        cairo_move_to(cr, cx + 9 * std::cos(a), cy + 9 * std::sin(a));
        cairo_line_to(cr, cx + 17 * std::cos(a), cy + 17 * std::sin(a));
        cairo_stroke(cr);
    }
}

void drawHud(cairo_t* cr, const ProgressHUD& hud) {
    Rect b = hud.bounds();
    CairoDrawing::roundedRect(cr, 0, 0, b.width, b.height, 12);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.78);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    useFont(cr, 15, true);
    double used = drawWrapped(cr, hud.text(), 10, 16, b.width - 20, TextAlignment::Center);
    double cy = std::max(16 + used + 40, b.height / 2 - 10);
    if (hud.isDone()) {
        cairo_set_line_width(cr, 5);
        cairo_move_to(cr, b.width / 2 - 16, cy);
        cairo_line_to(cr, b.width / 2 - 4, cy + 12);
        cairo_line_to(cr, b.width / 2 + 18, cy - 14);
        cairo_stroke(cr);
    } else {
        drawSpinner(cr, b.width / 2, cy);
    }
}

void drawBar(cairo_t* cr, const ProgressView& bar) {
    Rect b = bar.bounds();
    double h = 9, y = (b.height - h) / 2;
    CairoDrawing::roundedRect(cr, 0, y, b.width, h, h / 2);
    cairo_set_source_rgb(cr, 0.85, 0.86, 0.88);
    cairo_fill(cr);
    if (bar.progress() > 0) {
        CairoDrawing::roundedRect(cr, 0, y, std::max(h, b.width * bar.progress()), h, h / 2);
        cairo_set_source_rgb(cr, 0.20, 0.45, 0.90);
        cairo_fill(cr);
    }
}

void drawButton(cairo_t* cr, const Button& button) {
    Rect b = button.bounds();
    if (button.image()) drawImage(cr, *button.image(), b, true);
    if (button.title().empty()) return;
    if (!button.image()) {
        CairoDrawing::roundedRect(cr, 0.5, 0.5, b.width - 1, b.height - 1, 6);
        CairoDrawing::fillAndOutline(cr, {0.97, 0.97, 0.98}, {0.6, 0.62, 0.66}, 1);
    }
    cairo_set_source_rgb(cr, 0.2, 0.3, 0.5);
    useFont(cr, 15, true);
    drawTextLine(cr, button.title(), b, TextAlignment::Center);
}

std::string dots(const std::string& text) {
    std::string out;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) out += "\xE2\x80\xA2";
    return out;
}

void drawField(cairo_t* cr, const TextField& field) {
    Rect b = field.bounds();
    CairoDrawing::roundedRect(cr, 0.5, 0.5, b.width - 1, b.height - 1, 5);
    CairoDrawing::fillAndOutline(cr, {1, 1, 1}, {0.55, 0.57, 0.6}, 1);
    useFont(cr, 15, false);
    Rect inner{6, 0, b.width - 12, b.height};
    if (field.text().empty()) {
        cairo_set_source_rgb(cr, 0.65, 0.65, 0.67);
        drawTextLine(cr, field.placeholder(), inner, TextAlignment::Left);
    } else {
        cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
        drawTextLine(cr, field.isSecureTextEntry() ? dots(field.text()) : field.text(), inner, TextAlignment::Left);
    }
}

void drawCellAccessory(cairo_t* cr, const SpecifierCell& cell) {
    Rect b = cell.bounds();
    cairo_set_source_rgb(cr, 0.8, 0.8, 0.82);
    cairo_set_line_width(cr, 1);
    cairo_move_to(cr, 20, b.height - 0.5);
    cairo_line_to(cr, b.width, b.height - 0.5);
    cairo_stroke(cr);
    auto spec = cell.specifier();
    if (spec && spec->cellType() == CellType::Link) {
        cairo_set_source_rgb(cr, 0.55, 0.55, 0.58);
        cairo_set_line_width(cr, 2.5);
        cairo_move_to(cr, b.width - 30, b.height / 2 - 6);
        cairo_line_to(cr, b.width - 24, b.height / 2);
        cairo_line_to(cr, b.width - 30, b.height / 2 + 6);
        cairo_stroke(cr);
    }
}

// A default table cell: white row (blue while selected), image, text,
// accessory and the bottom line.
void drawTableCell(cairo_t* cr, const TableViewCell& cell) {
    Rect b = cell.bounds();
    bool selected = (cell.isSelected() || cell.isHighlighted()) && cell.selectionStyle() != TableViewCellSelectionStyle::None;
    if (selected)
        cairo_set_source_rgb(cr, 0.02, 0.45, 0.90);
    else
        cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_rectangle(cr, 0, 0, b.width, b.height);
    cairo_fill(cr);
    double x = 10;
    if (cell.isEditing() && cell.editingStyle() != TableViewCellEditingStyle::None && cell.shouldIndentWhileEditing()) x += 32;
    if (cell.image()) {
        drawImage(cr, *cell.image(), Rect{x, 7, 29, 29}, true);
        x += 39;
    }
    if (!cell.text().empty()) {
        useFont(cr, 18, true);
        double right = b.width - (cell.showsReorderControl() && cell.isEditing() ? 44 : 40);
        if (selected)
            cairo_set_source_rgb(cr, 1, 1, 1);
        else
            cairo_set_source_rgb(cr, 0, 0, 0);
        drawTextLine(cr, truncatedToWidth(cr, cell.text(), right - x), Rect{x, 0, right - x, b.height}, TextAlignment::Left);
    }
    if (cell.accessoryType() == TableViewCellAccessoryType::DisclosureIndicator) {
        cairo_set_source_rgb(cr, 0.55, 0.55, 0.58);
        cairo_set_line_width(cr, 2.5);
        cairo_move_to(cr, b.width - 24, b.height / 2 - 6);
        cairo_line_to(cr, b.width - 18, b.height / 2);
        cairo_line_to(cr, b.width - 24, b.height / 2 + 6);
        cairo_stroke(cr);
    }
}

// The editing controls the table gives a row, over whatever the row draws.
void drawTableCellControls(cairo_t* cr, const TableViewCell& cell) {
    Rect b = cell.bounds();
    cairo_set_source_rgb(cr, 0.8, 0.8, 0.82);
    cairo_set_line_width(cr, 1);
    cairo_move_to(cr, 0, b.height - 0.5);
    cairo_line_to(cr, b.width, b.height - 0.5);
    cairo_stroke(cr);
    if (!cell.isEditing()) return;
    if (cell.editingStyle() == TableViewCellEditingStyle::Delete) {
        cairo_arc(cr, 20, b.height / 2, 10, 0, 2 * M_PI);
        cairo_set_source_rgb(cr, 0.85, 0.12, 0.12);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_set_line_width(cr, 3);
        if (cell.showingDeleteConfirmation()) {
            cairo_move_to(cr, 20, b.height / 2 - 6);
            cairo_line_to(cr, 20, b.height / 2 + 6);
        } else {
            cairo_move_to(cr, 14, b.height / 2);
            cairo_line_to(cr, 26, b.height / 2);
        }
        cairo_stroke(cr);
    }
    if (cell.showsReorderControl()) {
        cairo_set_source_rgb(cr, 0.6, 0.6, 0.63);
        cairo_set_line_width(cr, 2);
        for (int i = -1; i <= 1; ++i) {
            cairo_move_to(cr, b.width - 32, b.height / 2 + 5 * i);
            cairo_line_to(cr, b.width - 12, b.height / 2 + 5 * i);
        }
        cairo_stroke(cr);
    }
    if (cell.showingDeleteConfirmation()) {
        useFont(cr, 15, true);
        double w = textWidth(cr, cell.deleteConfirmationTitle()) + 24;
        Rect button{b.width - w - 10, 7, w, 30};
        CairoDrawing::roundedRect(cr, button.x, button.y, button.width, button.height, 6);
        CairoDrawing::fillAndOutline(cr, {0.85, 0.12, 0.12}, {0.5, 0.05, 0.05}, 1);
        cairo_set_source_rgb(cr, 1, 1, 1);
        drawTextLine(cr, cell.deleteConfirmationTitle(), button, TextAlignment::Center);
    }
}

void drawView(cairo_t* cr, View& view) {
    if (view.isHidden() || view.alpha() < 0.01) return;
    cairo_save(cr);
    const Rect& f = view.frame();
    cairo_translate(cr, f.x, f.y);
    bool group = view.alpha() < 0.999;
    if (group) cairo_push_group(cr);
    auto* scroll = dynamic_cast<ScrollView*>(&view);
    if (scroll) {
        cairo_rectangle(cr, 0, 0, f.width, f.height);
        cairo_clip(cr);
    }
    if (const auto& bg = view.backgroundColor(); bg && bg->alpha > 0) {
        setColor(cr, *bg);
        cairo_rectangle(cr, 0, 0, f.width, f.height);
        cairo_fill(cr);
    }
    if (auto* hud = dynamic_cast<ProgressHUD*>(&view)) {
        if (hud->isShowing()) drawHud(cr, *hud);
    } else if (auto* bar = dynamic_cast<ProgressView*>(&view)) {
        drawBar(cr, *bar);
    } else if (auto* label = dynamic_cast<Label*>(&view)) {
        drawLabel(cr, *label);
    } else if (auto* button = dynamic_cast<Button*>(&view)) {
        drawButton(cr, *button);
    } else if (auto* image = dynamic_cast<ImageView*>(&view)) {
        if (image->image()) drawImage(cr, *image->image(), image->bounds(), false);
    } else if (auto* field = dynamic_cast<TextField*>(&view)) {
        drawField(cr, *field);
    } else if (auto* cell = dynamic_cast<SpecifierCell*>(&view)) {
        drawCellAccessory(cr, *cell);
    } else if (auto* row = dynamic_cast<TableViewCell*>(&view)) {
        drawTableCell(cr, *row);
    }
    // What the view draws itself.
    DrawingContext::record(view).render(cr);
    if (scroll) cairo_translate(cr, -scroll->contentOffset().x, -scroll->contentOffset().y);
    auto children = view.subviews();
    for (const auto& child : children) drawView(cr, *child);
    if (scroll) cairo_translate(cr, scroll->contentOffset().x, scroll->contentOffset().y);
    if (auto* row = dynamic_cast<TableViewCell*>(&view)) drawTableCellControls(cr, *row);
    if (group) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, view.alpha());
    }
    cairo_restore(cr);
}

void drawBarButton(cairo_t* cr, const std::string& title, double x, bool alignRight) {
    useFont(cr, 13, true);
    double w = textWidth(cr, title) + 20;
    double left = alignRight ? x - w : x;
    CairoDrawing::roundedRect(cr, left, 8, w, 28, 5);
    CairoDrawing::fillAndOutline(cr, {0.42, 0.50, 0.62}, {0.25, 0.30, 0.40}, 1);
    cairo_set_source_rgb(cr, 1, 1, 1);
    drawTextLine(cr, title, Rect{left, 8, w, 28}, TextAlignment::Center);
}

void drawNavigationBar(cairo_t* cr, ViewController* page) {
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, Shot::kBarHeight);
    cairo_pattern_add_color_stop_rgb(g, 0, 0.69, 0.74, 0.81);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.43, 0.52, 0.64);
    cairo_rectangle(cr, 0, 0, Shot::kWidth, Shot::kBarHeight);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    if (!page) return;
    const NavigationItem& item = page->navigationItem();
    cairo_set_source_rgb(cr, 1, 1, 1);
    useFont(cr, 20, true);
    drawTextLine(cr, item.title, Rect{120, 0, Shot::kWidth - 240.0, Shot::kBarHeight}, TextAlignment::Center);
    NavigationController* nav = page->navigationController();
    if (item.leftBarButtonItem)
        drawBarButton(cr, item.leftBarButtonItem->title, 8, false);
    else if (nav && nav->viewControllers().size() > 1 && nav->topViewController().get() == page)
        drawBarButton(cr, "Back", 8, false);
    if (item.rightBarButtonItem) drawBarButton(cr, item.rightBarButtonItem->title, Shot::kWidth - 8.0, true);
}

void drawAlert(cairo_t* cr, AlertView& alert, double screenHeight) {
    const double w = 284, pad = 12;
    useFont(cr, 17, true);
    double titleH = alert.title().empty() ? 0 : wrappedHeight(cr, alert.title(), w - 2 * pad);
    useFont(cr, 15, false);
    double messageH = alert.message().empty() ? 0 : wrappedHeight(cr, alert.message(), w - 2 * pad) + 6;
    auto field = alert.textFieldAtIndex(0);
    double fieldH = field ? 40 : 0;
    int n = alert.numberOfButtons();
    bool sideBySide = n == 2;
    double buttonsH = n == 0 ? 0 : (sideBySide ? 52 : 52.0 * n);
    double h = pad + titleH + 6 + messageH + fieldH + buttonsH + pad;
    double x = (Shot::kWidth - w) / 2, y = Shot::kBarHeight + (screenHeight - h) / 2;

    cairo_save(cr);
    cairo_translate(cr, x, y);
    // Views added to the alert itself: one reaching past the box (a backdrop)
    // lies behind it, one inside it (a button of its own) on top of it.
    auto children = alert.subviews();
    auto inside = [&](const View& child) {
        const Rect& f = child.frame();
        return f.x >= 0 && f.y >= 0 && f.x + f.width <= w && f.y + f.height <= h;
    };
    for (const auto& child : children)
        if (!inside(*child)) drawView(cr, *child);
    CairoDrawing::roundedRect(cr, 0, 0, w, h, 10);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgba(g, 0, 0.16, 0.25, 0.45, 0.95);
    cairo_pattern_add_color_stop_rgba(g, 1, 0.05, 0.10, 0.25, 0.95);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    CairoDrawing::outline(cr, {0.85, 0.88, 0.95}, 2);

    double cy = pad;
    cairo_set_source_rgb(cr, 1, 1, 1);
    useFont(cr, 17, true);
    cy += drawWrapped(cr, alert.title(), pad, cy, w - 2 * pad, TextAlignment::Center) + 6;
    useFont(cr, 15, false);
    if (!alert.message().empty()) cy += drawWrapped(cr, alert.message(), pad, cy, w - 2 * pad, TextAlignment::Center) + 6;
    if (field) {
        cairo_save(cr);
        cairo_translate(cr, pad, cy + 4);
        TextField shown(Rect{0, 0, w - 2 * pad, 30});
        shown.setText(field->text());
        shown.setPlaceholder(field->placeholder());
        shown.setSecureTextEntry(field->isSecureTextEntry());
        drawField(cr, shown);
        cairo_restore(cr);
        cy += fieldH;
    }
    for (int i = 0; i < n; ++i) {
        double bw = sideBySide ? (w - 3 * pad) / 2 : w - 2 * pad;
        double bx = sideBySide ? pad + i * (bw + pad) : pad;
        double by = sideBySide ? cy + 8 : cy + 8 + 52.0 * i;
        CairoDrawing::roundedRect(cr, bx, by, bw, 40, 6);
        bool cancel = i == alert.cancelButtonIndex();
        CairoDrawing::fillAndOutline(cr, {1, 1, 1, cancel ? 0.16 : 0.28}, {0, 0, 0, 0.5}, 1);
        cairo_set_source_rgb(cr, 1, 1, 1);
        useFont(cr, 16, true);
        drawTextLine(cr, alert.buttonTitleAtIndex(i), Rect{bx, by, bw, 40}, TextAlignment::Center);
    }
    for (const auto& child : children)
        if (inside(*child)) drawView(cr, *child);
    cairo_restore(cr);
}

void drawSheet(cairo_t* cr, ActionSheet& sheet, double screenHeight) {
    const double w = 400, pad = 14;
    useFont(cr, 14, false);
    double titleH = sheet.title().empty() ? 0 : wrappedHeight(cr, sheet.title(), w - 2 * pad) + 10;
    int n = sheet.numberOfButtons();
    double h = pad + titleH + 52.0 * n + pad;
    double x = (Shot::kWidth - w) / 2, y = Shot::kBarHeight + (screenHeight - h) / 2;

    cairo_save(cr);
    cairo_translate(cr, x, y);
    CairoDrawing::roundedRect(cr, 0, 0, w, h, 10);
    cairo_set_source_rgba(cr, 0.05, 0.05, 0.07, 0.88);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.85, 0.85, 0.88);
    double cy = pad;
    if (!sheet.title().empty()) cy += drawWrapped(cr, sheet.title(), pad, cy, w - 2 * pad, TextAlignment::Center) + 10;
    for (int i = 0; i < n; ++i) {
        double by = cy + 52.0 * i;
        CairoDrawing::roundedRect(cr, pad, by, w - 2 * pad, 44, 7);
        bool destructive = i == sheet.destructiveButtonIndex();
        CairoDrawing::Rgba fill = destructive ? CairoDrawing::Rgba{0.80, 0.12, 0.12} : CairoDrawing::Rgba{0.30, 0.31, 0.34};
        CairoDrawing::fillAndOutline(cr, fill, {0, 0, 0, 0.6}, 1);
        cairo_set_source_rgb(cr, 1, 1, 1);
        useFont(cr, 17, true);
        drawTextLine(cr, sheet.buttonTitleAtIndex(i), Rect{pad, by, w - 2 * pad, 44}, TextAlignment::Center);
    }
    cairo_restore(cr);
}

} // namespace

std::string Shot::renderPNG() {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    const double screenHeight = kHeight - kBarHeight;

    // The window behind every page, as dark as the device's without a wallpaper.
    cairo_pattern_t* backdrop = cairo_pattern_create_linear(0, 0, 0, kHeight);
    cairo_pattern_add_color_stop_rgb(backdrop, 0, 0.17, 0.22, 0.30);
    cairo_pattern_add_color_stop_rgb(backdrop, 1, 0.05, 0.07, 0.11);
    cairo_set_source(cr, backdrop);
    cairo_paint(cr);
    cairo_pattern_destroy(backdrop);

    Application& app = Application::shared();
    ViewController* page = app.visibleViewController();
    if (page && page->isViewLoaded()) {
        cairo_save(cr);
        cairo_translate(cr, 0, kBarHeight);
        cairo_rectangle(cr, 0, 0, kWidth, screenHeight);
        cairo_clip(cr);
        auto view = page->view();
        drawView(cr, *view);
        cairo_restore(cr);
    }
    drawNavigationBar(cr, page);

    if (auto top = app.topPrompt()) {
        cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
        cairo_paint(cr);
        if (auto* alert = dynamic_cast<AlertView*>(top.get()))
            drawAlert(cr, *alert, screenHeight);
        else if (auto* sheet = dynamic_cast<ActionSheet*>(top.get()))
            drawSheet(cr, *sheet, screenHeight);
    }

    cairo_destroy(cr);
    std::string png = CairoDrawing::pngBytes(surface);
    cairo_surface_destroy(surface);
    return png;
}

std::optional<std::string> Shot::writePNG(const std::string& hostPath) {
    if (hostPath.empty()) return "no file name";
    std::string png = renderPNG();
    // Replaced whole, never written through a link standing at the path.
    if (!platform::writeFileAtomically(hostPath, png, 0644)) return "cannot write " + hostPath;
    return std::nullopt;
}

} // namespace sim
