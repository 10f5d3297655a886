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
#include "platform/uikit/ImagePickerController.h"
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
#include "sim/ScreenLayout.h"
#include "sim/SettingsHost.h"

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

// The thin grey line under a row, from x to its right edge.
void drawRowSeparator(cairo_t* cr, Rect b, double x) {
    cairo_set_source_rgb(cr, 0.8, 0.8, 0.82);
    cairo_set_line_width(cr, 1);
    cairo_move_to(cr, x, b.height - 0.5);
    cairo_line_to(cr, b.width, b.height - 0.5);
    cairo_stroke(cr);
}

// The grey chevron of a row that leads to another page, its point at x.
void drawChevron(cairo_t* cr, Rect b, double x) {
    cairo_set_source_rgb(cr, 0.55, 0.55, 0.58);
    cairo_set_line_width(cr, 2.5);
    cairo_move_to(cr, x - 6, b.height / 2 - 6);
    cairo_line_to(cr, x, b.height / 2);
    cairo_line_to(cr, x - 6, b.height / 2 + 6);
    cairo_stroke(cr);
}

void drawCellAccessory(cairo_t* cr, const SpecifierCell& cell) {
    Rect b = cell.bounds();
    drawRowSeparator(cr, b, 20);
    auto spec = cell.specifier();
    if (spec && spec->cellType() == CellType::Link) drawChevron(cr, b, b.width - 24);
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
    if (cell.accessoryType() == TableViewCellAccessoryType::DisclosureIndicator) drawChevron(cr, b, b.width - 18);
}

// The editing controls the table gives a row, over whatever the row draws.
void drawTableCellControls(cairo_t* cr, const TableViewCell& cell) {
    Rect b = cell.bounds();
    drawRowSeparator(cr, b, 0);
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

// Views are drawn as they are shown at the run loop's time, part way through
// any animation of their opacity or frame.
void drawView(cairo_t* cr, View& view) {
    const double alpha = view.presentationAlpha();
    if (view.isHidden() || alpha < 0.01) return;
    cairo_save(cr);
    const Rect f = view.presentationFrame();
    cairo_translate(cr, f.x, f.y);
    bool group = alpha < 0.999;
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
        cairo_paint_with_alpha(cr, alpha);
    }
    cairo_restore(cr);
}

void drawBarButton(cairo_t* cr, const ScreenLayout::BarButton& button) {
    const Rect& f = button.frame;
    CairoDrawing::roundedRect(cr, f.x, f.y, f.width, f.height, 5);
    CairoDrawing::fillAndOutline(cr, {0.42, 0.50, 0.62}, {0.25, 0.30, 0.40}, 1);
    cairo_set_source_rgb(cr, 1, 1, 1);
    useFont(cr, 13, true);
    drawTextLine(cr, button.title, f, TextAlignment::Center);
}

void drawNavigationBar(cairo_t* cr, Rect bar, const std::string& title, const std::vector<ScreenLayout::BarButton>& buttons) {
    cairo_pattern_t* g = cairo_pattern_create_linear(0, bar.y, 0, bar.y + bar.height);
    cairo_pattern_add_color_stop_rgb(g, 0, 0.69, 0.74, 0.81);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.43, 0.52, 0.64);
    cairo_rectangle(cr, bar.x, bar.y, bar.width, bar.height);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    cairo_set_source_rgb(cr, 1, 1, 1);
    useFont(cr, 20, true);
    // The title keeps clear of the buttons at either side.
    double side = 8;
    for (const auto& button : buttons)
        side = std::max(side, button.frame.x < bar.x + bar.width / 2 ? button.frame.x + button.frame.width - bar.x + 8
                                                                     : bar.x + bar.width - button.frame.x + 8);
    if (bar.width > 2 * side) {
        Rect titleBox{bar.x + side, bar.y, bar.width - 2 * side, bar.height};
        drawTextLine(cr, truncatedToWidth(cr, title, titleBox.width), titleBox, TextAlignment::Center);
    }
    for (const auto& button : buttons) drawBarButton(cr, button);
}

void drawStatusBar(cairo_t* cr, Size screen) {
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_rectangle(cr, 0, 0, screen.width, ScreenLayout::kStatusBarHeight);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.9, 0.9, 0.9);
    useFont(cr, 13, true);
    drawTextLine(cr, "iPad", Rect{8, 0, 80, ScreenLayout::kStatusBarHeight}, TextAlignment::Left);
    drawTextLine(cr, "100%", Rect{screen.width - 88, 0, 80, ScreenLayout::kStatusBarHeight}, TextAlignment::Right);
}

// A page's view from the origin of a box, clipped to it.
void drawPageIn(cairo_t* cr, ViewController& page, Rect box) {
    if (!page.isViewLoaded()) return;
    cairo_save(cr);
    cairo_rectangle(cr, box.x, box.y, box.width, box.height);
    cairo_clip(cr);
    cairo_translate(cr, box.x, box.y);
    auto view = page.view();
    drawView(cr, *view);
    cairo_restore(cr);
}

// An image picker's pane: thumbnails of the photos for the library and the
// saved photos, a dark viewfinder for the camera. The picker holds no views.
void drawImagePicker(cairo_t* cr, const ImagePickerController& picker, Rect box) {
    cairo_save(cr);
    cairo_rectangle(cr, box.x, box.y, box.width, box.height);
    cairo_clip(cr);
    if (picker.sourceType() == ImagePickerControllerSourceType::Camera) {
        cairo_set_source_rgb(cr, 0.04, 0.04, 0.05);
        cairo_paint(cr);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.6);
        cairo_set_line_width(cr, 2);
        double cx = box.x + box.width / 2, cy = box.y + box.height / 2;
        cairo_rectangle(cr, cx - 40, cy - 40, 80, 80);
        cairo_stroke(cr);
    } else {
        cairo_set_source_rgb(cr, 0.97, 0.97, 0.98);
        cairo_paint(cr);
        const double side = 96, gap = 8;
        int columns = std::max(1, static_cast<int>((box.width - gap) / (side + gap)));
        for (int i = 0; i < columns * 4; ++i) {
            double x = box.x + gap + (i % columns) * (side + gap), y = box.y + gap + (i / columns) * (side + gap);
            double shade = 0.55 + 0.08 * ((i * 7) % 5);
            cairo_set_source_rgb(cr, shade * 0.8, shade * 0.9, shade);
            cairo_rectangle(cr, x, y, side, side);
            cairo_fill(cr);
        }
    }
    cairo_restore(cr);
}

// The Settings list's column of the split view, the Corvane Lite entry
// selected while it is open.
void drawMaster(cairo_t* cr, const ScreenLayout& layout) {
    cairo_set_source_rgb(cr, 0.84, 0.86, 0.89);
    cairo_rectangle(cr, layout.master.x, layout.master.y, layout.master.width, layout.master.height);
    cairo_fill(cr);
    Rect row = layout.settingsEntry();
    bool selected = layout.page != nullptr;
    CairoDrawing::roundedRect(cr, row.x, row.y, row.width, row.height, 8);
    if (selected)
        CairoDrawing::fillAndOutline(cr, {0.16, 0.42, 0.87}, {0.10, 0.30, 0.70}, 1);
    else
        CairoDrawing::fillAndOutline(cr, {1, 1, 1}, {0.70, 0.72, 0.75}, 1);
    if (selected)
        cairo_set_source_rgb(cr, 1, 1, 1);
    else
        cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
    useFont(cr, 17, true);
    drawTextLine(cr, SettingsHost::kEntryLabel, Rect{row.x + 14, row.y, row.width - 28, row.height}, TextAlignment::Left);
    drawNavigationBar(cr, layout.masterNavigationBar(), "Settings", {});
    cairo_set_source_rgb(cr, 0.25, 0.27, 0.30);
    cairo_rectangle(cr, layout.master.x + layout.master.width - 1, layout.master.y, 1, layout.master.height);
    cairo_fill(cr);
}

// The sizes of an alert's parts, measured as they are drawn.
struct AlertMetrics {
    static constexpr double w = 284, pad = 12;
    double titleH = 0, messageH = 0, fieldH = 0, buttonsH = 0, h = 0;
    int n = 0;
    bool sideBySide = false;

    AlertMetrics(cairo_t* cr, AlertView& alert) {
        useFont(cr, 17, true);
        titleH = alert.title().empty() ? 0 : wrappedHeight(cr, alert.title(), w - 2 * pad);
        useFont(cr, 15, false);
        messageH = alert.message().empty() ? 0 : wrappedHeight(cr, alert.message(), w - 2 * pad) + 6;
        fieldH = alert.textFieldAtIndex(0) ? 40 : 0;
        n = alert.numberOfButtons();
        sideBySide = n == 2;
        buttonsH = n == 0 ? 0 : (sideBySide ? 52 : 52.0 * n);
        h = pad + titleH + 6 + messageH + fieldH + buttonsH + pad;
    }
    Rect button(int i) const {
        double top = pad + titleH + 6 + messageH + fieldH;
        double bw = sideBySide ? (w - 3 * pad) / 2 : w - 2 * pad;
        double bx = sideBySide ? pad + i * (bw + pad) : pad;
        double by = sideBySide ? top + 8 : top + 8 + 52.0 * i;
        return {bx, by, bw, 40};
    }
};

struct SheetMetrics {
    static constexpr double w = 400, pad = 14;
    double titleH = 0, h = 0;
    int n = 0;

    SheetMetrics(cairo_t* cr, ActionSheet& sheet) {
        useFont(cr, 14, false);
        titleH = sheet.title().empty() ? 0 : wrappedHeight(cr, sheet.title(), w - 2 * pad) + 10;
        n = sheet.numberOfButtons();
        h = pad + titleH + 52.0 * n + pad;
    }
    Rect button(int i) const { return {pad, pad + titleH + 52.0 * i, w - 2 * pad, 44}; }
};

// A context for measuring text where nothing is drawn.
class Measuring {
public:
    Measuring() : surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1)), cr_(cairo_create(surface_)) {}
    ~Measuring() {
        cairo_destroy(cr_);
        cairo_surface_destroy(surface_);
    }
    Measuring(const Measuring&) = delete;
    Measuring& operator=(const Measuring&) = delete;
    cairo_t* get() const { return cr_; }

private:
    cairo_surface_t* surface_;
    cairo_t* cr_;
};

void drawAlert(cairo_t* cr, AlertView& alert, Rect box) {
    const AlertMetrics m(cr, alert);
    const double w = m.w, pad = m.pad, h = m.h, fieldH = m.fieldH;
    const int n = m.n;
    auto field = alert.textFieldAtIndex(0);
    double x = box.x, y = box.y;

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
        Rect b = m.button(i);
        double bx = b.x, by = b.y, bw = b.width;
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

void drawSheet(cairo_t* cr, ActionSheet& sheet, Rect box) {
    const SheetMetrics m(cr, sheet);
    const double w = m.w, pad = m.pad, h = m.h;
    const int n = m.n;
    double x = box.x, y = box.y;

    cairo_save(cr);
    cairo_translate(cr, x, y);
    CairoDrawing::roundedRect(cr, 0, 0, w, h, 10);
    cairo_set_source_rgba(cr, 0.05, 0.05, 0.07, 0.88);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.85, 0.85, 0.88);
    double cy = pad;
    if (!sheet.title().empty()) cy += drawWrapped(cr, sheet.title(), pad, cy, w - 2 * pad, TextAlignment::Center) + 10;
    for (int i = 0; i < n; ++i) {
        double by = m.button(i).y;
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
    const ScreenLayout layout = ScreenLayout::current();
    const int width = static_cast<int>(layout.screen.width), height = static_cast<int>(layout.screen.height);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    draw(cr);
    cairo_destroy(cr);
    std::string png = CairoDrawing::pngBytes(surface);
    cairo_surface_destroy(surface);
    return png;
}

void Shot::draw(cairo_t* cr) {
    const ScreenLayout layout = ScreenLayout::current();
    const double height = layout.screen.height;

    // The window behind every page, as dark as the device's without a wallpaper.
    cairo_pattern_t* backdrop = cairo_pattern_create_linear(0, 0, 0, height);
    cairo_pattern_add_color_stop_rgb(backdrop, 0, 0.17, 0.22, 0.30);
    cairo_pattern_add_color_stop_rgb(backdrop, 1, 0.05, 0.07, 0.11);
    cairo_set_source(cr, backdrop);
    cairo_paint(cr);
    cairo_pattern_destroy(backdrop);

    if (layout.splitView) drawMaster(cr, layout);
    if (auto* picker = dynamic_cast<ImagePickerController*>(layout.page)) drawImagePicker(cr, *picker, layout.content);
    if (layout.page) drawPageIn(cr, *layout.page, layout.content);
    if (layout.hasNavigationBar)
        drawNavigationBar(cr, layout.navigationBar(), layout.page ? layout.page->navigationItem().title : "", layout.barButtons());
    drawStatusBar(cr, layout.screen);

    Application& app = Application::shared();
    if (auto top = app.topPrompt(); top && layout.promptFrame()) {
        cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
        cairo_paint(cr);
        if (auto* alert = dynamic_cast<AlertView*>(top.get()))
            drawAlert(cr, *alert, *layout.promptFrame());
        else if (auto* sheet = dynamic_cast<ActionSheet*>(top.get()))
            drawSheet(cr, *sheet, *layout.promptFrame());
    }
}

double Shot::barButtonWidth(const std::string& title) {
    Measuring measuring;
    useFont(measuring.get(), 13, true);
    return textWidth(measuring.get(), title) + 20;
}

Size Shot::promptSize(PromptView& prompt) {
    Measuring measuring;
    if (auto* alert = dynamic_cast<AlertView*>(&prompt)) {
        AlertMetrics m(measuring.get(), *alert);
        return {m.w, m.h};
    }
    if (auto* sheet = dynamic_cast<ActionSheet*>(&prompt)) {
        SheetMetrics m(measuring.get(), *sheet);
        return {m.w, m.h};
    }
    return {};
}

std::vector<Rect> Shot::promptButtons(PromptView& prompt) {
    Measuring measuring;
    std::vector<Rect> frames;
    if (auto* alert = dynamic_cast<AlertView*>(&prompt)) {
        AlertMetrics m(measuring.get(), *alert);
        for (int i = 0; i < m.n; ++i) frames.push_back(m.button(i));
    } else if (auto* sheet = dynamic_cast<ActionSheet*>(&prompt)) {
        SheetMetrics m(measuring.get(), *sheet);
        for (int i = 0; i < m.n; ++i) frames.push_back(m.button(i));
    }
    return frames;
}

std::optional<std::string> Shot::writePNG(const std::string& hostPath) {
    if (hostPath.empty()) return "no file name";
    std::string png = renderPNG();
    // Replaced whole, never written through a link standing at the path.
    if (!platform::writeFileAtomically(hostPath, png, 0644)) return "cannot write " + hostPath;
    return std::nullopt;
}

} // namespace sim
