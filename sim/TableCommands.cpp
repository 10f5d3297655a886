// Tables and scrolling as the simulator shows them: "section:" and "row:" lines
// for the tables of the page in front (with the badges a row draws), the
// "scroll:" line of a page that scrolls, and the person's hands on rows (delete,
// move, the Edit button) and on scrolled pages (scroll).

#include "platform/automation/Automation.h"
#include "platform/uikit/DrawingContext.h"
#include "platform/uikit/ScrollView.h"
#include "platform/uikit/TableView.h"
#include "sim/Commands.h"
#include "sim/Driver.h"
#include "sim/ScreenText.h"

#include <charconv>
#include <cmath>
#include <ostream>

namespace sim {

namespace {

using platform::Automation;
using platform::View;
using Error = std::optional<std::string>;

// The badge files of the settings bundle, and the marks they stand for.
struct BadgeMark {
    const char* file;
    const char* mark;
};
// The marks are matched on the end of an image path, so "/CorvaneLock2.png" matches
// ".../CorvaneLock2.png" but not ".../MyCorvaneLock2.png". The table's order fixes the order of
// marks in a row line.
constexpr BadgeMark kBadgeMarks[] = {
    {"/CorvaneLock2.png", "[locked]"}, {"/CorvanePassword.png", "[custom]"}, {"/CorvaneWarning.png", "[warning]"}};

// The size check comes first, so compare never gets a start position past the end. For example,
// "a.png" against "/CorvaneLock2.png" is simply false.
bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The badges a row draws, in the order of the marks.
std::string rowMarks(View& cell) {
    // One flag per entry of kBadgeMarks. A badge drawn by several subviews, or drawn twice, still
    // gives one mark.
    bool drawn[std::size(kBadgeMarks)] = {};
    ScreenText::forEachVisibleView(cell, [&](View& view) {
        // Records what each visible view under the cell would draw. Only image operations that
        // carry an image are looked at.
        auto drawing = platform::DrawingContext::record(view);
        for (const auto& op : drawing.operations()) {
            if (op.kind != platform::DrawingContext::Operation::Kind::Image || !op.image) continue;
            for (std::size_t i = 0; i < std::size(kBadgeMarks); ++i)
                if (endsWith(op.image->path(), kBadgeMarks[i].file)) drawn[i] = true;
        }
    });
    // With the lock and the warning drawn, this gives " [locked] [warning]"; the leading space
    // lets it follow the label directly.
    std::string marks;
    for (std::size_t i = 0; i < std::size(kBadgeMarks); ++i)
        if (drawn[i]) marks += std::string(" ") + kBadgeMarks[i].mark;
    return marks;
}

// Collects every visible table under the page view, then asks each one for every section and row
// index it reports. A row whose cell comes back null or hidden gets no line.
void describeTables(const ScreenView& screen, std::vector<std::string>& lines) {
    if (!screen.pageView) return;
    std::vector<platform::TableView*> tables;
    ScreenText::forEachVisibleView(*screen.pageView, [&](View& view) {
        if (auto* table = dynamic_cast<platform::TableView*>(&view)) tables.push_back(table);
    });
    for (auto* table : tables) {
        for (int s = 0; s < table->numberOfSections(); ++s) {
            const auto& header = table->headerTitle(s);
            // A section without a header, or with an empty one, still gets a bare "section:" line,
            // so the rows after it stay grouped.
            lines.push_back(header && !header->empty() ? "section: " + *header : "section:");
            for (int r = 0; r < table->numberOfRowsInSection(s); ++r) {
                auto cell = table->cellForRowAtIndexPath(platform::IndexPath{s, r});
                if (!cell || cell->isHidden()) continue;
                lines.push_back("row: " + cell->accessibilityLabel() + rowMarks(*cell));
            }
        }
    }
}

// Prints a line only when a page is shown and its scroll view can scroll. An offset of 120 in
// content 1600 high prints "scroll: 120 of 1600", in ScreenText's number format.
void describeScroll(const ScreenView& screen, std::vector<std::string>& lines) {
    if (!screen.page) return;
    platform::ScrollView* scroll = Automation::pageScrollView();
    if (!scroll || !scroll->canScroll()) return;
    lines.push_back("scroll: " + ScreenText::number(scroll->contentOffset().y) + " of " +
                    ScreenText::number(scroll->contentSize().height));
}

// The whole text must be an int: "2a" and "" are refused, and a leading minus is accepted.
std::optional<int> parseIndex(const std::string& text) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// from_chars accepts "inf", "nan" and exponents for a double, so the finiteness check is needed.
// "1e3" gives 1000, while "-3" is refused because the direction comes from the word.
std::optional<double> parsePoints(const std::string& text) {
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value) || value < 0) return std::nullopt;
    return value;
}

} // namespace

void addTableScreenLines(ScreenText& screen) {
    screen.add(110, describeScroll);
    screen.add(250, describeTables);
}

void registerTableCommands(Driver& driver) {
    // The title printed is the confirmation button's, as Automation reports it.
    driver.addCommand("delete", "delete \"ROW\"             the row's delete control, then its confirmation button", [](const Driver::Arguments& args, std::ostream& out) -> Error {
        if (args.size() != 1) return "usage: delete \"ROW\"";
        std::string title;
        if (!Automation::deleteTableRow(args[0], &title)) return "delete: " + Automation::lastError();
        out << "confirmed: " << title << "\n";
        return std::nullopt;
    });

    driver.addCommand("move", "move \"ROW\" to SECTION ROW  drag a row by its handle (counted from 0)", [](const Driver::Arguments& args, std::ostream& out) -> Error {
        // The count is checked before args[2] and args[3] are read. args[1] is compared only once
        // both have parsed, so no index is read out of range.
        auto section = args.size() == 4 ? parseIndex(args[2]) : std::nullopt;
        auto row = args.size() == 4 ? parseIndex(args[3]) : std::nullopt;
        if (!section || !row || args[1] != "to") return "usage: move \"ROW\" to SECTION ROW";
        platform::IndexPath landed;
        if (!Automation::moveTableRow(args[0], platform::IndexPath{*section, *row}, &landed))
            return "move: " + Automation::lastError();
        // Prints where the row landed, as Automation reports it, rather than the index path that
        // was asked for.
        out << "moved: " << args[0] << " to " << landed.section << " " << landed.row << "\n";
        return std::nullopt;
    });

    driver.addCommand("edit", "edit                     the page's Edit button", [](const Driver::Arguments& args, std::ostream&) -> Error {
        if (!args.empty()) return "edit takes no arguments";
        if (!Automation::toggleEditing()) return "edit: " + Automation::lastError();
        return std::nullopt;
    });

    driver.addCommand("scroll", "scroll down|up [POINTS]  drag the page (a screen height by default)", [](const Driver::Arguments& args, std::ostream&) -> Error {
        // Short-circuiting keeps args[0] from being read when there are no arguments.
        if (args.empty() || args.size() > 2 || (args[0] != "down" && args[0] != "up")) return "usage: scroll down|up [POINTS]";
        std::optional<double> points;
        if (args.size() == 2) {
            points = parsePoints(args[1]);
            if (!points) return "usage: scroll down|up [POINTS] (POINTS a number of at least 0)";
        }
        platform::ScrollView* scroll = Automation::pageScrollView();
        // By default the distance is the scroll view's frame height, or 0 without one; a failure
        // from Automation::scroll is passed on. With a frame 1024 high, "scroll up" asks for
        // -1024.
        double distance = points ? *points : (scroll ? scroll->frame().height : 0);
        if (!Automation::scroll(args[0] == "down" ? distance : -distance)) return "scroll: " + Automation::lastError();
        return std::nullopt;
    });
}

} // namespace sim
