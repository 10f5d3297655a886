/*
 * Builds the plain-text account of the front app's screen from describer functions kept in rank
 * order. The one shared instance registers the built-in describers when it is first used.
 * describe() takes a single snapshot of the app's visible page, its list controller, its loaded
 * view tree and its prompt stack, and hands that same snapshot to each describer in turn; each
 * appends its own lines to one vector. The static helpers are shared by describers in other files
 * and by the picture drawing: dots for secret text, numbers, tile detection and badges, and a walk
 * over visible views.
 */
#include "sim/ScreenText.h"

#include "platform/foundation/Value.h"
#include "platform/preferences/ListController.h"
#include "platform/uikit/ActionSheet.h"
#include "platform/uikit/AlertView.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/ProgressHUD.h"
#include "platform/uikit/ProgressView.h"
#include "platform/uikit/TableView.h"

#include <algorithm>

namespace sim {

using namespace platform;

ScreenText::ScreenText() {
    addSettingsScreenLines(*this);
    // Describers of other parts of the simulator: one line each below.
    addGuardScreenLines(*this);
    addGridScreenLines(*this);
    addHomeScreenLines(*this);
    addTableScreenLines(*this);
}

ScreenText& ScreenText::shared() {
    static ScreenText screen;
    return screen;
}

// An empty function is dropped rather than stored, so describe() never calls one. The list is
// sorted again after each addition, and stable_sort keeps equal ranks in arrival order: add(200,
// a), add(100, b), add(200, c) runs b, a, c.
void ScreenText::add(int rank, Describer describer) {
    if (!describer) return;
    entries_.push_back(Entry{rank, static_cast<int>(entries_.size()), std::move(describer)});
    std::stable_sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.rank < b.rank; });
}

std::vector<std::string> ScreenText::describe() const {
    Application& app = Application::shared();
    ViewController* page = app.visibleViewController();
    // The view tree is passed only when the page has already loaded its view; otherwise pageView
    // is null and view-based describers add nothing. list is null for any page that is not a list
    // controller.
    ScreenView screen{app, page, dynamic_cast<ListController*>(page),
                      page && page->isViewLoaded() ? page->view().get() : nullptr, app.prompts()};
    std::vector<std::string> lines;
    for (const auto& entry : entries_) entry.describer(screen, lines);
    return lines;
}

// Counts the characters of UTF-8 text. A byte of the form 10xxxxxx continues a character and adds
// nothing; every other byte starts a character and adds the three-byte dot. So a two-byte "é"
// followed by "1" gives two dots, and empty text gives an empty string.
std::string ScreenText::masked(const std::string& text) {
    std::string dots;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) dots += "\xE2\x80\xA2";
    return dots;
}

std::string ScreenText::number(double value) { return Value(value).description(); }

namespace {

// The tile class and the tags of its badges, as the settings bundle makes them.
constexpr const char* kTileClass = "AppsCustomView";
constexpr int kLockBadgeTag = 11332;
constexpr int kCustomBadgeTag = 57701;

} // namespace

bool ScreenText::isTile(const View& view) { return view.isKindOfClass(kTileClass); }

// Only visible image-view children count as badges; a hidden one, or one under 0.01 alpha, is
// skipped. Tags are matched against the two constants, and any other visible image view is taken
// as the warning badge.
std::vector<std::string> ScreenText::tileMarks(View& tile) {
    bool locked = false, custom = false, warning = false;
    for (const auto& child : tile.subviews()) {
        auto* badge = dynamic_cast<ImageView*>(child.get());
        if (!badge || badge->isHidden() || badge->alpha() < 0.01) continue;
        if (badge->tag() == kLockBadgeTag)
            locked = true;
        else if (badge->tag() == kCustomBadgeTag)
            custom = true;
        else
            warning = true; // the tile's one untagged badge
    }
    std::vector<std::string> marks;
    if (locked) marks.push_back("locked");
    if (custom) marks.push_back("custom");
    if (warning) marks.push_back("warning");
    if (tile.alpha() < 0.99) marks.push_back("hidden");
    return marks;
}

// A hidden or nearly transparent view ends the walk for its whole subtree, so its children are
// never visited even when they are visible themselves.
void ScreenText::forEachVisibleView(View& root, const std::function<void(View&)>& fn) {
    if (root.isHidden() || root.alpha() < 0.01) return;
    fn(root);
    auto children = root.subviews();
    for (const auto& child : children) forEachVisibleView(*child, fn);
}

namespace {

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

void describePage(const ScreenView& screen, std::vector<std::string>& lines) {
    if (screen.page) lines.push_back("page: " + screen.page->navigationItem().title);
}

// A group specifier opens a section. Its footer is held back and printed after the group's rows,
// when the next group starts or after the last row. Example: group "A" with footer "f", then row
// "x", then group "B" gives "section: A", "row: x", "footer: f", "section: B". A group with an
// empty name opens a section without writing a line.
void describeRows(const ScreenView& screen, std::vector<std::string>& lines) {
    if (!screen.list) return;
    std::string footer; // of the open group, after its rows
    auto closeGroup = [&] {
        if (!footer.empty()) lines.push_back("footer: " + footer);
        footer.clear();
    };
    for (const auto& spec : screen.list->specifiers()) {
        if (spec->cellType() == CellType::Group) {
            closeGroup();
            if (!spec->name().empty()) lines.push_back("section: " + spec->name());
            Value text = spec->propertyForKey(Specifier::kFooter);
            if (const std::string* t = text.asString()) footer = *t;
            continue;
        }
        std::string line = "row: " + spec->name();
        auto cell = screen.list->cellForSpecifier(*spec);
        if (spec->cellType() == CellType::Switch) {
            line += cell && cell->isOn() ? " [on]" : " [off]";
        } else if (spec->cellType() == CellType::EditText) {
            std::string text = cell ? cell->text() : std::string();
            line += " = " + quoted(spec->isSecure() ? ScreenText::masked(text) : text);
        }
        lines.push_back(line);
    }
    closeGroup();
}

// Texts of the page outside rows, tables, tiles and overlays, which have lines
// of their own: a page's own labels, such as the empty launch page's.
void describeLabels(const ScreenView& screen, std::vector<std::string>& lines) {
    if (!screen.pageView) return;
    View* listTable = screen.list ? screen.list->table().get() : nullptr;
    ScreenText::forEachVisibleView(*screen.pageView, [&](View& view) {
        auto* label = dynamic_cast<Label*>(&view);
        if (!label || label->text().empty()) return;
        // Walks up the label's ancestors. A label under the list's table, any table, a row, a
        // table cell, a HUD or a tile is left out, since other describers give those lines.
        for (View* v = label->superview(); v; v = v->superview())
            if (v == listTable || dynamic_cast<TableView*>(v) || dynamic_cast<SpecifierCell*>(v) ||
                dynamic_cast<TableViewCell*>(v) || dynamic_cast<ProgressHUD*>(v) || ScreenText::isTile(*v))
                return;
        lines.push_back("label: " + label->text());
    });
}

void describeOverlays(const ScreenView& screen, std::vector<std::string>& lines) {
    if (!screen.pageView) return;
    ScreenText::forEachVisibleView(*screen.pageView, [&](View& view) {
        auto* hud = dynamic_cast<ProgressHUD*>(&view);
        if (!hud || !hud->isShowing()) return;
        lines.push_back("hud: " + hud->text());
        for (const auto& child : hud->subviews()) {
            if (child->isHidden()) continue;
            if (auto* label = dynamic_cast<Label*>(child.get())) lines.push_back("hud-label: " + label->text());
            if (auto* bar = dynamic_cast<ProgressView*>(child.get())) lines.push_back("progress: " + ScreenText::number(bar->progress()));
        }
    });
}

void describePrompts(const ScreenView& screen, std::vector<std::string>& lines) {
    if (screen.prompts.empty()) return;
    // The last prompt is the top one. Any prompt that is not an AlertView is written as a sheet,
    // and only alerts get message and field lines.
    const auto& top = screen.prompts.back();
    auto* alert = dynamic_cast<AlertView*>(top.get());
    lines.push_back((alert ? "alert: " : "sheet: ") + top->title());
    if (alert && !alert->message().empty()) lines.push_back("message: " + alert->message());
    if (alert)
        if (auto field = alert->textFieldAtIndex(0))
            lines.push_back("field: " + quoted(field->isSecureTextEntry() ? ScreenText::masked(field->text()) : field->text()));
    std::string buttons;
    for (int i = 0; i < top->numberOfButtons(); ++i)
        buttons += (i ? " | " : "") + std::to_string(i) + " " + top->buttonTitleAtIndex(i);
    if (!buttons.empty()) lines.push_back("buttons: " + buttons);
    // Queued prompts are listed from the one just under the top down to the first. Starting at
    // rbegin() + 1 holds because prompts is not empty here.
    for (auto it = screen.prompts.rbegin() + 1; it != screen.prompts.rend(); ++it)
        lines.push_back((dynamic_cast<AlertView*>(it->get()) ? "queued-alert: " : "queued-sheet: ") + (*it)->title());
}

} // namespace

// These ranks place the lines among the other files' describers: page title first at 100, rows
// 200, page labels 270, HUDs 300, prompts last at 900.
void addSettingsScreenLines(ScreenText& screen) {
    screen.add(100, describePage);
    screen.add(200, describeRows);
    screen.add(270, describeLabels);
    screen.add(300, describeOverlays);
    screen.add(900, describePrompts);
}

} // namespace sim
