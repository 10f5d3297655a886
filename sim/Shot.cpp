/*
 * Draws the front app's screen with cairo from the current ScreenLayout. It paints a backdrop, the
 * Settings column, the page's view tree, the navigation and status bars, and then the top alert or
 * sheet over a dimmed screen. The same drawing pass serves two ends: renderPNG encodes the pixels,
 * while frames sets a global list pointer so every drawing helper notes an element (kind, text,
 * state, device-space rectangle) as it draws. A second global index lets text drawn inside a row,
 * tile or HUD name that container instead of becoming an element of its own; Naming restores that
 * index when its scope ends, so nesting works. AlertMetrics and SheetMetrics size prompts the same
 * way for drawing and for promptSize and promptButtons.
 */
#include "sim/Shot.h"

#include "platform/foundation/PropertyList.h"
#include "platform/preferences/ListController.h"
#include "platform/preferences/SetupController.h"
#include "platform/preferences/Specifier.h"
#include "platform/preferences/SpecifierCell.h"
#include "platform/uikit/ActionSheet.h"
#include "platform/uikit/AlertView.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/DrawingContext.h"
#include "platform/uikit/ImagePickerController.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/ProgressHUD.h"
#include "platform/uikit/ProgressView.h"
#include "platform/uikit/ScrollView.h"
#include "platform/uikit/Switch.h"
#include "platform/uikit/TableView.h"
#include "platform/uikit/TextField.h"
#include "platform/uikit/Typesetter.h"
#include "platform/uikit/ViewController.h"
#include "sim/CairoDrawing.h"
#include "sim/ScreenLayout.h"
#include "sim/ScreenText.h"
#include "sim/SettingsHost.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <vector>

namespace sim {

using namespace platform;

namespace {

// ---- What was drawn, for `frames`

// The list being gathered while the screen is drawn for `frames`; null while
// only a picture is wanted.
std::vector<Shot::Element>*& gathering() {
    // Non-null only while frames() draws. draw() also clears it while painting what lies under a
    // form sheet, so only the sheet is listed.
    static std::vector<Shot::Element>* list = nullptr;
    return list;
}

// The element that the labels and text drawn inside a container name (a row, a
// tile, a button): its index in the list, or -1.
long& namingElement() {
    // Set through Naming and read by noteText; frames() puts it back to -1 when it is done.
    static long index = -1;
    return index;
}

// Whether any of the rectangle (in the current user space) lies inside the clip.
bool inSight(cairo_t* cr, Rect r) {
    // Compares against the clip's extents in user space, and a rectangle with no width or height
    // is never in sight. Touching edges do not count: with a clip from 0 to 100 across, a
    // rectangle starting at x 100 is out.
    double x1, y1, x2, y2;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    return r.width > 0 && r.height > 0 && r.x < x2 && r.y < y2 && r.x + r.width > x1 && r.y + r.height > y1;
}

// Maps the two opposite corners to device space and rebuilds the rectangle from them. After
// translate(20, 64), {10, 5, 30, 40} becomes {30, 69, 30, 40}.
Rect onScreen(cairo_t* cr, Rect r) {
    double x1 = r.x, y1 = r.y, x2 = r.x + r.width, y2 = r.y + r.height;
    cairo_user_to_device(cr, &x1, &y1);
    cairo_user_to_device(cr, &x2, &y2);
    return {x1, y1, x2 - x1, y2 - y1};
}

// Adds an element drawn at the rectangle (current user space) when it is in
// sight; answers its index, or -1.
long note(cairo_t* cr, const std::string& kind, const std::string& text, const std::string& state, Rect r) {
    // Gives back -1 when nothing is being gathered or the rectangle is out of sight; callers take
    // -1 to mean no container.
    auto* list = gathering();
    if (!list || !inSight(cr, r)) return -1;
    list->push_back(Shot::Element{kind, text, state, onScreen(cr, r)});
    return static_cast<long>(list->size()) - 1;
}

// Text drawn inside a container names it when it has no name yet; elsewhere it
// is an element of its own of the kind given.
void noteText(cairo_t* cr, const std::string& kind, const std::string& shown, Rect r, bool insideContainer) {
    // Only the first text drawn in a container names it; later texts inside the same container are
    // dropped. The bounds check ignores an index that is not in the list.
    auto* list = gathering();
    if (!list || shown.empty()) return;
    long owner = namingElement();
    if (insideContainer && owner >= 0 && owner < static_cast<long>(list->size())) {
        if ((*list)[static_cast<std::size_t>(owner)].text.empty()) (*list)[static_cast<std::size_t>(owner)].text = shown;
        return;
    }
    note(cr, kind, shown, "", r);
}

// Makes an element the one that text inside it names while it lives.
class Naming {
public:
    // Scoped: the destructor puts back the index found at construction. So after a tile drawn
    // inside a row, later texts name the row again.
    explicit Naming(long index) : previous_(namingElement()) { namingElement() = index; }
    ~Naming() { namingElement() = previous_; }
    Naming(const Naming&) = delete;
    Naming& operator=(const Naming&) = delete;

private:
    long previous_;
};

// Joins with commas and no spaces: {"selected", "editing"} gives "selected,editing", and no words
// give an empty state.
std::string joined(const std::vector<std::string>& words) {
    std::string out;
    for (const auto& w : words) out += (out.empty() ? "" : ",") + w;
    return out;
}

// ---- Drawing

void setColor(cairo_t* cr, const Color& c) { cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha); }

// Draws the text, then measures the same text at the box's width, so the returned shown text and
// width match what was drawn.
Typesetter::Line drawLine(cairo_t* cr, const std::string& text, Font font, Rect box, TextAlignment alignment) {
    Typesetter::drawLine(cr, text, font, box, alignment);
    return Typesetter::line(text, font, box.width);
}

void drawImage(cairo_t* cr, const Image& image, Rect box, bool keepAspect) {
    Size size = image.size();
    // An image or box with no area draws nothing. With keepAspect, the smaller scale is used and
    // the image is centred: a 100 by 50 image in a 40 by 40 box scales by 0.4 to 40 by 20 and
    // moves down 10.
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

// What a label outside any row is to a person: a table's or a list page's
// section header or footer, or a label of the page.
std::string labelKind(const Label& label) {
    // Matching is by text. The first section whose header equals the label makes it a header, and
    // a section's header is checked before its footer.
    const View* parent = label.superview();
    if (auto* table = dynamic_cast<const TableView*>(parent)) {
        for (int s = 0; s < table->numberOfSections(); ++s) {
            if (table->headerTitle(s) == label.text()) return "header";
            if (table->footerTitle(s) == label.text()) return "footer";
        }
    }
    // List-page sections count only when the label sits directly in the visible list page's table
    // and that page's view is loaded.
    if (auto* list = dynamic_cast<ListController*>(Application::shared().visibleViewController());
        list && list->isViewLoaded() && parent == list->table().get()) {
        for (const auto& spec : list->specifiers()) {
            if (spec->cellType() != CellType::Group) continue;
            if (spec->name() == label.text()) return "header";
            if (spec->propertyForKey(Specifier::kFooter) == Value(label.text())) return "footer";
        }
    }
    return "label";
}

// A label as UILabel draws it: one line cut at the tail with an ellipsis (shrunk
// first when it adjusts its size to the width), or wrapped lines.
void drawLabel(cairo_t* cr, const Label& label, bool insideContainer) {
    if (label.text().empty()) return;
    Rect box = label.bounds();
    Font font{label.fontSize(), label.isBold()};
    bool oneLine = label.numberOfLines() == 1;
    if (oneLine && label.adjustsFontSizeToFitWidth())
        font.size = Typesetter::fittingSize(label.text(), font, box.width, std::min(font.size, 6.0));
    auto draw = [&](double dx, double dy) {
        Rect at{box.x + dx, box.y + dy, box.width, box.height};
        if (oneLine)
            Typesetter::drawLine(cr, label.text(), font, at, label.textAlignment());
        else
            Typesetter::drawWrapped(cr, label.text(), font, at.x, at.y, at.width, label.textAlignment());
    };
    // The shadow goes down first, at its offset and in its own colour, and the text is drawn over
    // it.
    if (const auto& shadow = label.shadowColor()) {
        setColor(cr, *shadow);
        draw(label.shadowOffset().width, label.shadowOffset().height);
    }
    setColor(cr, label.textColor());
    draw(0, 0);
    // A single line is noted as the part that fit in the box; wrapped text is noted whole.
    std::string shown = oneLine ? Typesetter::line(label.text(), font, box.width).shown : label.text();
    noteText(cr, labelKind(label), shown, box, insideContainer);
}

void drawSpinner(cairo_t* cr, double cx, double cy) {
    cairo_set_line_width(cr, 3);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int i = 0; i < 12; ++i) {
        // Twelve spokes 30 degrees apart, each more opaque than the last, from 0.25 up to 1.
        double a = i * M_PI / 6;
        cairo_set_source_rgba(cr, 1, 1, 1, 0.25 + 0.75 * i / 11.0);
        cairo_move_to(cr, cx + 9 * std::cos(a), cy + 9 * std::sin(a));
        cairo_line_to(cr, cx + 17 * std::cos(a), cy + 17 * std::sin(a));
        cairo_stroke(cr);
    }
}

void drawHud(cairo_t* cr, ProgressHUD& hud) {
    Rect b = hud.bounds();
    CairoDrawing::roundedRect(cr, 0, 0, b.width, b.height, 12);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.78);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    double used = Typesetter::drawWrapped(cr, hud.text(), Font{15, true}, 10, 16, b.width - 20, TextAlignment::Center);
    // Noted with state "done" once the HUD is done, which tells it apart from a spinning one.
    note(cr, "hud", hud.text(), hud.isDone() ? "done" : "", b);
    // The mark sits 40 below the text or just above the middle, whichever is lower. Text 18 high
    // in a 120-high HUD gives max(74, 50) = 74.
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
    // Draws a 9-high track centred across the bar. The fill is never narrower than the track is
    // high, so a small value still shows a rounded cap: 0.02 of 200 is 4, drawn 9 wide. A value of
    // 0 draws no fill.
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

// A button; one that is part of a row or tile is that element's, not one of its own.
void drawButton(cairo_t* cr, Button& button, bool insideContainer) {
    Rect b = button.bounds();
    // An image is drawn with its aspect kept; a title gets its own boxed ground only when there is
    // no image.
    if (button.image()) drawImage(cr, *button.image(), b, true);
    // Inside a row or tile, the button belongs to that element and is not noted on its own.
    if (!insideContainer) note(cr, "button", button.title(), "", b);
    if (button.title().empty()) return;
    if (!button.image()) {
        CairoDrawing::roundedRect(cr, 0.5, 0.5, b.width - 1, b.height - 1, 6);
        CairoDrawing::fillAndOutline(cr, {0.97, 0.97, 0.98}, {0.6, 0.62, 0.66}, 1);
    }
    cairo_set_source_rgb(cr, 0.2, 0.3, 0.5);
    Typesetter::drawLine(cr, button.title(), Font{15, true}, b, TextAlignment::Center);
}

std::string dots(const std::string& text) { return ScreenText::masked(text); }

// A text field: in a rounded box of its own (an alert's), or bare in a row's
// value area; its text, its placeholder in grey, or one dot per character of a secret.
void drawField(cairo_t* cr, const TextField& field) {
    Rect b = field.bounds();
    // A rounded-rect border style gives the boxed look, with 15-point text inset by 6. Any other
    // style draws bare at 17 points, in the row's value colour.
    bool boxed = field.borderStyle() == TextBorderStyle::RoundedRect;
    if (boxed) {
        CairoDrawing::roundedRect(cr, 0.5, 0.5, b.width - 1, b.height - 1, 5);
        CairoDrawing::fillAndOutline(cr, {1, 1, 1}, {0.55, 0.57, 0.6}, 1);
    }
    Font font{boxed ? 15.0 : 17.0, false};
    Rect inner{boxed ? 6.0 : 0.0, 0, b.width - (boxed ? 12 : 0), b.height};
    bool placeholder = field.text().empty();
    // Empty text shows the placeholder; a secure field shows the same dots the screen text uses.
    std::string text = placeholder ? field.placeholder() : field.isSecureTextEntry() ? dots(field.text()) : field.text();
    if (placeholder)
        cairo_set_source_rgb(cr, 0.65, 0.65, 0.67);
    else if (boxed)
        cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
    else
        cairo_set_source_rgb(cr, 0.22, 0.33, 0.53);
    auto line = drawLine(cr, text, font, inner, TextAlignment::Left);
    if (field.isFirstResponder()) {
        // The caret after the text.
        double x = inner.x + (placeholder ? 0 : line.width) + 1;
        cairo_set_source_rgb(cr, 0.26, 0.42, 0.95);
        cairo_rectangle(cr, x, (b.height - line.height) / 2, 2, line.height);
        cairo_fill(cr);
    }
    std::vector<std::string> state;
    if (field.isFirstResponder()) state.push_back("editing");
    // "placeholder" is set only when a non-empty placeholder is shown. The noted text is what was
    // drawn, dots included.
    if (placeholder && !text.empty()) state.push_back("placeholder");
    note(cr, "field", line.shown, joined(state), b);
}

// An on/off switch as the tablet draws it: a pill, blue with "ON" or grey with
// "OFF", the knob at the far end.
void drawSwitch(cairo_t* cr, const Switch& control, const std::string& name) {
    Rect b = control.bounds();
    const double r = b.height / 2;
    bool on = control.isOn();
    CairoDrawing::roundedRect(cr, 0.5, 0.5, b.width - 1, b.height - 1, r);
    if (on)
        CairoDrawing::fillAndOutline(cr, {0.00, 0.50, 0.92}, {0.10, 0.30, 0.60}, 1);
    else
        CairoDrawing::fillAndOutline(cr, {0.93, 0.93, 0.94}, {0.62, 0.63, 0.66}, 1);
    Font font{15, true};
    if (on) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        // The word fills the side away from the knob: "ON" to the left of a knob at the right end,
        // "OFF" to the right of one at the left end.
        Typesetter::drawLine(cr, "ON", font, Rect{0, 0, b.width - b.height, b.height}, TextAlignment::Center);
    } else {
        cairo_set_source_rgb(cr, 0.45, 0.45, 0.48);
        Typesetter::drawLine(cr, "OFF", font, Rect{b.height, 0, b.width - b.height, b.height}, TextAlignment::Center);
    }
    double cx = on ? b.width - r : r;
    cairo_arc(cr, cx, r, r - 1, 0, 2 * M_PI);
    CairoDrawing::fillAndOutline(cr, {0.99, 0.99, 0.99}, {0.55, 0.56, 0.60}, 1);
    note(cr, "switch", name, on ? "on" : "off", b);
}

// The outline of a row of a grouped table: the group's first row has its top
// corners rounded, its last the bottom ones.
void groupedRowPath(cairo_t* cr, Rect b, bool first, bool last) {
    const double r = 8;
    // The last row is one point shorter so its bottom border stays inside it. A middle row's sides
    // run half a point past its top and bottom so they meet the neighbouring rows' sides.
    double x = 0.5, y = 0.5, w = b.width - 1, h = b.height - (last ? 1 : 0);
    cairo_new_sub_path(cr);
    if (first) {
        cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    } else {
        cairo_move_to(cr, x + w, y - 0.5);
    }
    if (last) {
        cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
        cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    } else {
        cairo_line_to(cr, x + w, y + h + 0.5);
        cairo_line_to(cr, x, y + h + 0.5);
    }
    if (first)
        cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    else
        cairo_line_to(cr, x, y - 0.5);
    cairo_close_path(cr);
}

// A grouped row's white ground (blue while selected), its group's border at its
// edges and the separator under it when another row follows in the group.
void drawGroupedRow(cairo_t* cr, Rect b, bool first, bool last, bool selected) {
    groupedRowPath(cr, b, first, last);
    cairo_save(cr);
    if (selected)
        cairo_set_source_rgb(cr, 0.02, 0.45, 0.90);
    else
        cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill_preserve(cr);
    // The fill is kept as the clip and the path is stroked 2 wide, so only the inner point of the
    // border shows and nothing spills onto neighbouring rows.
    cairo_clip(cr);
    groupedRowPath(cr, b, first, last);
    cairo_set_source_rgb(cr, 0.67, 0.68, 0.71);
    cairo_set_line_width(cr, 2); // half of it inside the clip
    cairo_stroke(cr);
    cairo_restore(cr);
    if (!last) {
        cairo_set_source_rgb(cr, 0.80, 0.80, 0.82);
        cairo_rectangle(cr, 1, b.height - 1, b.width - 2, 1);
        cairo_fill(cr);
    }
}

// The thin grey line under a row of a plain table, from x to its right edge.
void drawRowSeparator(cairo_t* cr, Rect b, double x) {
    cairo_set_source_rgb(cr, 0.8, 0.8, 0.82);
    cairo_rectangle(cr, x, b.height - 1, b.width - x, 1);
    cairo_fill(cr);
}

// The grey chevron of a row that leads to another page, its point at x.
void drawChevron(cairo_t* cr, Rect b, double x) {
    cairo_set_source_rgb(cr, 0.50, 0.50, 0.53);
    cairo_set_line_width(cr, 3);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_move_to(cr, x - 5, b.height / 2 - 6);
    cairo_line_to(cr, x, b.height / 2);
    cairo_line_to(cr, x - 5, b.height / 2 + 6);
    cairo_stroke(cr);
}

// Where a table row stands in its section, for its corners.
struct RowPlace {
    bool grouped = false, first = true, last = true;
};

RowPlace placeOf(const TableViewCell& cell) {
    // Without a table, the row counts as plain and as both first and last. A cell the table cannot
    // place keeps first and last true.
    RowPlace place;
    TableView* table = cell.tableView();
    if (!table) return place;
    place.grouped = table->style() == TableViewStyle::Grouped;
    if (auto path = table->indexPathForCell(cell)) {
        place.first = path->row == 0;
        place.last = path->row == table->numberOfRowsInSection(path->section) - 1;
    }
    return place;
}

// A default table cell: its ground (blue while selected), image, text and
// accessory; the editing controls come over it afterwards.
void drawTableCell(cairo_t* cr, const TableViewCell& cell) {
    Rect b = cell.bounds();
    // Selection colours the row only when the cell's selection style is not None.
    bool selected = (cell.isSelected() || cell.isHighlighted()) && cell.selectionStyle() != TableViewCellSelectionStyle::None;
    RowPlace place = placeOf(cell);
    if (place.grouped) {
        drawGroupedRow(cr, b, place.first, place.last, selected);
    } else {
        if (selected)
            cairo_set_source_rgb(cr, 0.02, 0.45, 0.90);
        else
            cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_rectangle(cr, 0, 0, b.width, b.height);
        cairo_fill(cr);
    }
    double x = 10;
    // Text starts at 10, moves 32 further in while an indented row edits, and 39 further after a
    // 29-wide image. An editing row with an image therefore starts its text at 81.
    if (cell.isEditing() && cell.editingStyle() != TableViewCellEditingStyle::None && cell.shouldIndentWhileEditing()) x += 32;
    if (cell.image()) {
        drawImage(cr, *cell.image(), Rect{x, 7, 29, 29}, true);
        x += 39;
    }
    if (!cell.text().empty()) {
        // The text stops 30 from the right edge, or 44 while a reorder handle shows during
        // editing.
        double right = b.width - (cell.showsReorderControl() && cell.isEditing() ? 44 : 30);
        if (selected)
            cairo_set_source_rgb(cr, 1, 1, 1);
        else
            cairo_set_source_rgb(cr, 0, 0, 0);
        auto line = drawLine(cr, cell.text(), Font{18, true}, Rect{x, 0, right - x, b.height}, TextAlignment::Left);
        noteText(cr, "label", line.shown, Rect{x, 0, right - x, b.height}, true);
    }
    if (cell.accessoryType() == TableViewCellAccessoryType::DisclosureIndicator) drawChevron(cr, b, b.width - 14);
}

// The editing controls the table gives a row, over whatever the row draws: the
// red delete circle, the reorder handle, and the confirmation button with its title.
void drawTableCellControls(cairo_t* cr, const TableViewCell& cell) {
    Rect b = cell.bounds();
    // Plain tables get a full-width separator under every row, whether it is editing or not.
    if (!placeOf(cell).grouped) drawRowSeparator(cr, b, 0);
    if (!cell.isEditing()) return;
    if (cell.editingStyle() == TableViewCellEditingStyle::Delete) {
        cairo_arc(cr, 20, b.height / 2, 10, 0, 2 * M_PI);
        cairo_set_source_rgb(cr, 0.85, 0.12, 0.12);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_set_line_width(cr, 3);
        // The bar through the red circle turns from across to upright once the delete confirmation
        // shows.
        if (cell.showingDeleteConfirmation()) {
            cairo_move_to(cr, 20, b.height / 2 - 6);
            cairo_line_to(cr, 20, b.height / 2 + 6);
        } else {
            cairo_move_to(cr, 14, b.height / 2);
            cairo_line_to(cr, 26, b.height / 2);
        }
        cairo_stroke(cr);
        note(cr, "button", "", cell.showingDeleteConfirmation() ? "delete,confirming" : "delete", Rect{8, b.height / 2 - 12, 24, 24});
    }
    if (cell.showsReorderControl()) {
        cairo_set_source_rgb(cr, 0.6, 0.6, 0.63);
        cairo_set_line_width(cr, 2);
        for (int i = -1; i <= 1; ++i) {
            cairo_move_to(cr, b.width - 32, b.height / 2 + 5 * i);
            cairo_line_to(cr, b.width - 12, b.height / 2 + 5 * i);
        }
        cairo_stroke(cr);
        note(cr, "button", "", "reorder", Rect{b.width - 36, 0, 28, b.height});
    }
    if (cell.showingDeleteConfirmation()) {
        Font font{15, true};
        // The button is 24 wider than its title and ends 10 from the right edge, or 40 from it
        // when a reorder handle shows.
        double w = Typesetter::width(cell.deleteConfirmationTitle(), font) + 24;
        double right = cell.showsReorderControl() ? b.width - 40 : b.width - 10;
        Rect button{right - w, 7, w, 30};
        CairoDrawing::roundedRect(cr, button.x, button.y, button.width, button.height, 6);
        CairoDrawing::fillAndOutline(cr, {0.85, 0.12, 0.12}, {0.5, 0.05, 0.05}, 1);
        cairo_set_source_rgb(cr, 1, 1, 1);
        auto line = drawLine(cr, cell.deleteConfirmationTitle(), font, button, TextAlignment::Center);
        note(cr, "button", line.shown, "confirmation", button);
    }
}

// A row of a list page: its grouped ground and, for a link, the chevron; its
// label, switch and field are its children.
void drawSpecifierRow(cairo_t* cr, const SpecifierCell& cell) {
    Rect b = cell.bounds();
    // List-page rows always draw an unselected ground.
    drawGroupedRow(cr, b, cell.isFirstInGroup(), cell.isLastInGroup(), false);
    auto spec = cell.specifier();
    if (spec && spec->cellType() == CellType::Link) drawChevron(cr, b, b.width - SpecifierCell::kPadding - 4);
}

bool isTile(View& view) { return ScreenText::isTile(view); }

void drawView(cairo_t* cr, View& view);

// The children of a view, in order, over it.
void drawChildren(cairo_t* cr, View& view) {
    auto* scroll = dynamic_cast<ScrollView*>(&view);
    // A scroll view's children are drawn shifted by minus its content offset. The shift is undone
    // afterwards, so what the view draws after its children, such as a table cell's controls, is
    // not moved.
    if (scroll) cairo_translate(cr, -scroll->contentOffset().x, -scroll->contentOffset().y);
    auto children = view.subviews();
    for (const auto& child : children) drawView(cr, *child);
    if (scroll) cairo_translate(cr, scroll->contentOffset().x, scroll->contentOffset().y);
}

// Views are drawn as they are shown at the run loop's time, part way through
// any animation of their opacity or frame.
void drawView(cairo_t* cr, View& view) {
    // Presentation values give the alpha and frame part way through an animation.
    const double alpha = view.presentationAlpha();
    if (view.isHidden() || alpha < 0.01) return;
    cairo_save(cr);
    const Rect f = view.presentationFrame();
    cairo_translate(cr, f.x, f.y);
    // Below full opacity, the view and its subtree are drawn into a group and painted once with
    // the alpha, so overlapping children do not show through one another.
    bool group = alpha < 0.999;
    if (group) cairo_push_group(cr);
    if (view.clipsToBounds()) {
        cairo_rectangle(cr, 0, 0, f.width, f.height);
        cairo_clip(cr);
    }
    auto* specifierCell = dynamic_cast<SpecifierCell*>(&view);
    auto* tableCell = dynamic_cast<TableViewCell*>(&view);
    // Cells draw their own ground, so their background colour is not filled here.
    if (const auto& bg = view.backgroundColor(); bg && bg->alpha > 0 && !specifierCell && !tableCell) {
        setColor(cr, *bg);
        cairo_rectangle(cr, 0, 0, f.width, f.height);
        cairo_fill(cr);
    }
    // A container that its texts name: rows, tiles and their labels are one element.
    long container = -1;
    bool insideContainer = false;
    // A view is inside a container when its parent is a row, a table cell, a tile or a HUD, or
    // when its grandparent is a table cell.
    if (View* parent = view.superview())
        insideContainer = dynamic_cast<SpecifierCell*>(parent) || dynamic_cast<TableViewCell*>(parent) || isTile(*parent) ||
                          dynamic_cast<ProgressHUD*>(parent) || (parent->superview() && dynamic_cast<TableViewCell*>(parent->superview()));
    // The container is noted before anything it holds is drawn, so its index exists when its texts
    // arrive.
    if (specifierCell) {
        container = note(cr, "row", "", "", view.bounds());
    } else if (tableCell) {
        std::vector<std::string> state;
        if (tableCell->isSelected()) state.push_back("selected");
        if (tableCell->isEditing()) state.push_back("editing");
        container = note(cr, "row", "", joined(state), view.bounds());
    } else if (isTile(view)) {
        container = note(cr, "tile", "", joined(ScreenText::tileMarks(view)), view.bounds());
    }
    // A container names its own texts, and a view inside one passes on the current index. Any
    // other view sets -1, so its texts become elements of their own.
    Naming naming(container >= 0 ? container : insideContainer ? namingElement() : -1);

    // The checks run in this order, so a view matching more than one kind is drawn only as the
    // first one it matches.
    if (auto* hud = dynamic_cast<ProgressHUD*>(&view)) {
        if (hud->isShowing()) drawHud(cr, *hud);
    } else if (auto* bar = dynamic_cast<ProgressView*>(&view)) {
        drawBar(cr, *bar);
    } else if (auto* label = dynamic_cast<Label*>(&view)) {
        drawLabel(cr, *label, insideContainer);
    } else if (auto* button = dynamic_cast<Button*>(&view)) {
        drawButton(cr, *button, insideContainer);
    } else if (auto* image = dynamic_cast<ImageView*>(&view)) {
        // An image view stretches its image to its bounds without keeping the aspect.
        if (image->image()) drawImage(cr, *image->image(), image->bounds(), false);
    } else if (auto* field = dynamic_cast<TextField*>(&view)) {
        drawField(cr, *field);
    } else if (auto* control = dynamic_cast<Switch*>(&view)) {
        // A switch in a list row is named after the row's title label; anywhere else it is noted
        // with no name.
        auto* row = dynamic_cast<SpecifierCell*>(view.superview());
        drawSwitch(cr, *control, row ? row->titleLabel().text() : std::string());
    } else if (specifierCell) {
        drawSpecifierRow(cr, *specifierCell);
    } else if (tableCell) {
        drawTableCell(cr, *tableCell);
    }
    // What the view draws itself; the text it draws names its row.
    DrawingContext drawing = DrawingContext::record(view);
    drawing.render(cr);
    for (const auto& op : drawing.operations())
        if (op.kind == DrawingContext::Operation::Kind::Text) noteText(cr, "label", op.shownText, op.rect, insideContainer || container >= 0);
    drawChildren(cr, view);
    // A table cell's editing controls are drawn after its children, so they lie over the cell's
    // content.
    if (tableCell) drawTableCellControls(cr, *tableCell);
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
    auto line = drawLine(cr, button.title, Font{13, true}, f, TextAlignment::Center);
    note(cr, "button", line.shown, "", f);
}

void drawNavigationBar(cairo_t* cr, Rect bar, const std::string& title, const std::vector<ScreenLayout::BarButton>& buttons) {
    // The bar is a vertical gradient from a lighter to a darker blue-grey over its height.
    cairo_pattern_t* g = cairo_pattern_create_linear(0, bar.y, 0, bar.y + bar.height);
    cairo_pattern_add_color_stop_rgb(g, 0, 0.69, 0.74, 0.81);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.43, 0.52, 0.64);
    cairo_rectangle(cr, bar.x, bar.y, bar.width, bar.height);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    // The title keeps clear of the buttons at either side.
    double side = 8;
    // Each button pushes the title's margin out to the button's far edge plus 8, measured from the
    // nearer side. In a bar at x 0 and 700 wide, a left button at x 8 and 60 wide makes the margin
    // 76 and the title box 548 wide.
    for (const auto& button : buttons)
        side = std::max(side, button.frame.x < bar.x + bar.width / 2 ? button.frame.x + button.frame.width - bar.x + 8
                                                                     : bar.x + bar.width - button.frame.x + 8);
    // No title is drawn when the title is empty or the margins leave no room.
    if (bar.width > 2 * side && !title.empty()) {
        Rect titleBox{bar.x + side, bar.y, bar.width - 2 * side, bar.height};
        Font font{20, true};
        cairo_set_source_rgba(cr, 0.25, 0.30, 0.40, 0.8);
        // Drawn first one point higher in a darker colour, so it shows under the white title.
        Typesetter::drawLine(cr, title, font, Rect{titleBox.x, titleBox.y - 1, titleBox.width, titleBox.height}, TextAlignment::Center);
        cairo_set_source_rgb(cr, 1, 1, 1);
        auto line = drawLine(cr, title, font, titleBox, TextAlignment::Center);
        // The noted rectangle hugs the drawn text, centred in the title box.
        note(cr, "title", line.shown, "", Rect{titleBox.x + (titleBox.width - line.width) / 2, bar.y, line.width, bar.height});
    }
    for (const auto& button : buttons) drawBarButton(cr, button);
}

void drawStatusBar(cairo_t* cr, Size screen) {
    cairo_set_source_rgb(cr, 0, 0, 0);
    // Black across the whole width at the layout's status bar height, with fixed texts at either
    // end; none of them is noted.
    cairo_rectangle(cr, 0, 0, screen.width, ScreenLayout::kStatusBarHeight);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.9, 0.9, 0.9);
    Font font{13, true};
    Typesetter::drawLine(cr, "iPad", font, Rect{8, 0, 80, ScreenLayout::kStatusBarHeight}, TextAlignment::Left);
    Typesetter::drawLine(cr, "100%", font, Rect{screen.width - 88, 0, 80, ScreenLayout::kStatusBarHeight}, TextAlignment::Right);
}

// A page's view from the origin of a box, clipped to it.
void drawPageIn(cairo_t* cr, ViewController& page, Rect box) {
    // A page whose view has not loaded draws nothing.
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
    // The camera gets a dark pane with an 80-square frame at its centre.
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
        // Thumbnails are 96 square with 8 between, in four rows and at least one column: a pane
        // 700 wide fits 6 columns, or 24 thumbnails. Their shades cycle through five values, and
        // none of them is noted.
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
    // The entry is drawn selected whenever a page is shown in the detail pane.
    bool selected = layout.page != nullptr;
    CairoDrawing::roundedRect(cr, row.x, row.y, row.width, row.height, 8);
    // The entry row is noted and then named by the label drawn next.
    long entry = note(cr, "row", "", selected ? "selected" : "", row);
    Naming naming(entry);
    if (selected)
        CairoDrawing::fillAndOutline(cr, {0.16, 0.42, 0.87}, {0.10, 0.30, 0.70}, 1);
    else
        CairoDrawing::fillAndOutline(cr, {1, 1, 1}, {0.70, 0.72, 0.75}, 1);
    if (selected)
        cairo_set_source_rgb(cr, 1, 1, 1);
    else
        cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
    Rect text{row.x + 14, row.y, row.width - 28, row.height};
    // The label is the host's entry label, drawn at 17 points and 14 in from each side.
    auto line = drawLine(cr, SettingsHost::kEntryLabel, Font{17, true}, text, TextAlignment::Left);
    noteText(cr, "label", line.shown, text, true);
    drawNavigationBar(cr, layout.masterNavigationBar(), "Settings", {});
    cairo_set_source_rgb(cr, 0.25, 0.27, 0.30);
    cairo_rectangle(cr, layout.master.x + layout.master.width - 1, layout.master.y, 1, layout.master.height);
    cairo_fill(cr);
}

// The sizes of an alert's parts, measured as they are drawn.
struct AlertMetrics {
    // 284 wide with 12 padding. Two buttons sit side by side in one 52-high band; any other count
    // stacks them 52 apart.
    static constexpr double w = 284, pad = 12;
    double titleH = 0, messageH = 0, fieldH = 0, buttonsH = 0, h = 0;
    int n = 0;
    bool sideBySide = false;

    explicit AlertMetrics(AlertView& alert) {
        titleH = alert.title().empty() ? 0 : Typesetter::wrappedHeight(alert.title(), Font{17, true}, w - 2 * pad);
        messageH = alert.message().empty() ? 0 : Typesetter::wrappedHeight(alert.message(), Font{15, false}, w - 2 * pad) + 6;
        fieldH = alert.textFieldAtIndex(0) ? 40 : 0;
        n = alert.numberOfButtons();
        sideBySide = n == 2;
        buttonsH = n == 0 ? 0 : (sideBySide ? 52 : 52.0 * n);
        // A title 20 high, no message or field, and two buttons give 12 + 20 + 6 + 52 + 12 = 102.
        h = pad + titleH + 6 + messageH + fieldH + buttonsH + pad;
    }
    Rect button(int i) const {
        double top = pad + titleH + 6 + messageH + fieldH;
        // Side by side, each button is (284 − 36) / 2 = 124 wide, at x 12 and x 148.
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

    explicit SheetMetrics(ActionSheet& sheet) {
        // A titled sheet gets 10 below its title; its buttons are 44 high and 52 apart.
        titleH = sheet.title().empty() ? 0 : Typesetter::wrappedHeight(sheet.title(), Font{14, false}, w - 2 * pad) + 10;
        n = sheet.numberOfButtons();
        h = pad + titleH + 52.0 * n + pad;
    }
    Rect button(int i) const { return {pad, pad + titleH + 52.0 * i, w - 2 * pad, 44}; }
};

void drawAlert(cairo_t* cr, AlertView& alert, Rect box) {
    // The sizes are shared with promptSize and promptButtons, so the frames used for touches match
    // what is drawn.
    const AlertMetrics m(alert);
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
    // Children reaching past the box go under the alert; those inside it go over it, after the
    // buttons.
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
    // The alert is noted before its message, field and buttons, so frames lists it first.
    note(cr, "alert", alert.title(), "", Rect{0, 0, w, h});

    double cy = pad;
    cairo_set_source_rgb(cr, 1, 1, 1);
    cy += Typesetter::drawWrapped(cr, alert.title(), Font{17, true}, pad, cy, w - 2 * pad, TextAlignment::Center) + 6;
    if (!alert.message().empty()) {
        double used = Typesetter::drawWrapped(cr, alert.message(), Font{15, false}, pad, cy, w - 2 * pad, TextAlignment::Center);
        note(cr, "label", alert.message(), "", Rect{pad, cy, w - 2 * pad, used});
        cy += used + 6;
    }
    if (field) {
        cairo_save(cr);
        cairo_translate(cr, pad, cy + 4);
        // The field is drawn through a separate text field, as wide as the alert's inside and 30
        // high, given the real field's text, placeholder and secure flag.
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
        auto line = drawLine(cr, alert.buttonTitleAtIndex(i), Font{16, true}, Rect{bx, by, bw, 40}, TextAlignment::Center);
        // A button's state is its index, e.g. "1", the same index the screen text prints for it.
        note(cr, "button", line.shown, std::to_string(i), Rect{bx, by, bw, 40});
    }
    for (const auto& child : children)
        if (inside(*child)) drawView(cr, *child);
    cairo_restore(cr);
}

void drawSheet(cairo_t* cr, ActionSheet& sheet, Rect box) {
    const SheetMetrics m(sheet);
    const double w = m.w, pad = m.pad, h = m.h;
    const int n = m.n;
    double x = box.x, y = box.y;

    cairo_save(cr);
    cairo_translate(cr, x, y);
    CairoDrawing::roundedRect(cr, 0, 0, w, h, 10);
    cairo_set_source_rgba(cr, 0.05, 0.05, 0.07, 0.88);
    cairo_fill(cr);
    // Noted before its buttons and titled by the sheet's title, which may be empty.
    note(cr, "sheet", sheet.title(), "", Rect{0, 0, w, h});
    cairo_set_source_rgb(cr, 0.85, 0.85, 0.88);
    double cy = pad;
    if (!sheet.title().empty())
        cy += Typesetter::drawWrapped(cr, sheet.title(), Font{14, false}, pad, cy, w - 2 * pad, TextAlignment::Center) + 10;
    for (int i = 0; i < n; ++i) {
        double by = m.button(i).y;
        CairoDrawing::roundedRect(cr, pad, by, w - 2 * pad, 44, 7);
        bool destructive = i == sheet.destructiveButtonIndex();
        // The destructive button is drawn red and the others dark grey.
        CairoDrawing::Rgba fill = destructive ? CairoDrawing::Rgba{0.80, 0.12, 0.12} : CairoDrawing::Rgba{0.30, 0.31, 0.34};
        CairoDrawing::fillAndOutline(cr, fill, {0, 0, 0, 0.6}, 1);
        cairo_set_source_rgb(cr, 1, 1, 1);
        auto line = drawLine(cr, sheet.buttonTitleAtIndex(i), Font{17, true}, Rect{pad, by, w - 2 * pad, 44}, TextAlignment::Center);
        note(cr, "button", line.shown, std::to_string(i), Rect{pad, by, w - 2 * pad, 44});
    }
    cairo_restore(cr);
}

} // namespace

std::string Shot::renderPNG() {
    const ScreenLayout layout = ScreenLayout::current();
    const int width = static_cast<int>(layout.screen.width), height = static_cast<int>(layout.screen.height);
    // The surface is the layout's screen size cut to whole pixels. The context and surface are
    // released once the PNG bytes are made.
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

    // Layers go from back to front: backdrop, the Settings column and panes, page content,
    // navigation bars, status bar, then any prompt over a dimmed screen.
    if (layout.formSheet) {
        // Settings stays under the sheet, dimmed; only the sheet is listed and touched.
        auto* list = gathering();
        // Gathering is set aside while the Settings pane under the sheet is drawn, and put back
        // before the sheet, so only the sheet's elements are listed.
        gathering() = nullptr;
        drawMaster(cr, layout);
        Rect pane = layout.paneBehind;
        Rect paneContent{pane.x, pane.y + ScreenLayout::kNavigationBarHeight, pane.width,
                         pane.height - ScreenLayout::kNavigationBarHeight};
        if (layout.pageBehind) drawPageIn(cr, *layout.pageBehind, paneContent);
        drawNavigationBar(cr, Rect{pane.x, pane.y, pane.width, ScreenLayout::kNavigationBarHeight},
                          layout.pageBehind ? layout.pageBehind->navigationItem().title : "", {});
        // Dims everything drawn so far; the sheet is then drawn clipped to its rounded frame.
        cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
        cairo_paint(cr);
        gathering() = list;
        cairo_save(cr);
        CairoDrawing::roundedRect(cr, layout.detail.x, layout.detail.y, layout.detail.width, layout.detail.height, 6);
        cairo_clip(cr);
        if (layout.page) drawPageIn(cr, *layout.page, layout.content);
        drawNavigationBar(cr, layout.navigationBar(), layout.page ? layout.page->navigationItem().title : "", layout.barButtons());
        cairo_restore(cr);
    } else {
        if (layout.splitView) drawMaster(cr, layout);
        // An image picker draws its pane first, under any views the page has.
        if (auto* picker = dynamic_cast<ImagePickerController*>(layout.page)) drawImagePicker(cr, *picker, layout.content);
        if (layout.page) drawPageIn(cr, *layout.page, layout.content);
        if (layout.hasNavigationBar)
            drawNavigationBar(cr, layout.navigationBar(), layout.page ? layout.page->navigationItem().title : "", layout.barButtons());
    }
    drawStatusBar(cr, layout.screen);

    Application& app = Application::shared();
    // Only the top prompt is drawn, and only when the layout gives it a frame; queued prompts are
    // not drawn.
    if (auto top = app.topPrompt(); top && layout.promptFrame()) {
        cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
        cairo_paint(cr);
        if (auto* alert = dynamic_cast<AlertView*>(top.get()))
            drawAlert(cr, *alert, *layout.promptFrame());
        else if (auto* sheet = dynamic_cast<ActionSheet*>(top.get()))
            drawSheet(cr, *sheet, *layout.promptFrame());
    }
}

std::vector<Shot::Element> Shot::frames() {
    // Elements come in drawing order, back to front, with device-space frames on a surface of one
    // pixel per screen point.
    std::vector<Element> elements;
    const ScreenLayout layout = ScreenLayout::current();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(layout.screen.width),
                                                          static_cast<int>(layout.screen.height));
    cairo_t* cr = cairo_create(surface);
    gathering() = &elements;
    draw(cr);
    // Both globals are reset after drawing, so a later picture records nothing and starts with no
    // container.
    gathering() = nullptr;
    namingElement() = -1;
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    // A prompt's elements come last, over the page's, which stay listed as drawn.
    return elements;
}

std::string Shot::describe(const Element& e) {
    // Frame values are rounded to two places: 148.004 prints as 148 and 12.3456 as 12.35, giving
    // lines such as: button "OK" 1 148 58 124 40.
    auto number = [](double v) {
        std::ostringstream out;
        out << std::round(v * 100) / 100;
        return out.str();
    };
    std::string line = e.kind + " \"" + e.text + "\"";
    if (!e.state.empty()) line += " " + e.state;
    line += " " + number(e.frame.x) + " " + number(e.frame.y) + " " + number(e.frame.width) + " " + number(e.frame.height);
    return line;
}

// The width of the title in drawBarButton's font, plus 20.
double Shot::barButtonWidth(const std::string& title) { return Typesetter::width(title, Font{13, true}) + 20; }

Size Shot::promptSize(PromptView& prompt) {
    // Any other kind of prompt has zero size.
    if (auto* alert = dynamic_cast<AlertView*>(&prompt)) {
        AlertMetrics m(*alert);
        return {m.w, m.h};
    }
    if (auto* sheet = dynamic_cast<ActionSheet*>(&prompt)) {
        SheetMetrics m(*sheet);
        return {m.w, m.h};
    }
    return {};
}

std::vector<Rect> Shot::promptButtons(PromptView& prompt) {
    // Button frames are relative to the prompt's top-left corner, as drawAlert and drawSheet lay
    // them out; other kinds of prompt give none.
    std::vector<Rect> frames;
    if (auto* alert = dynamic_cast<AlertView*>(&prompt)) {
        AlertMetrics m(*alert);
        for (int i = 0; i < m.n; ++i) frames.push_back(m.button(i));
    } else if (auto* sheet = dynamic_cast<ActionSheet*>(&prompt)) {
        SheetMetrics m(*sheet);
        for (int i = 0; i < m.n; ++i) frames.push_back(m.button(i));
    }
    return frames;
}

std::optional<std::string> Shot::writePNG(const std::string& hostPath) {
    // An empty path is refused before anything is drawn.
    if (hostPath.empty()) return "no file name";
    std::string png = renderPNG();
    // Replaced whole, never written through a link standing at the path.
    if (!platform::writeFileAtomically(hostPath, png, 0644)) return "cannot write " + hostPath;
    return std::nullopt;
}

} // namespace sim
