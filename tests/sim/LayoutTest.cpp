// Every page of the settings, the gate and the guard's prompt laid out in the
// place it is shown in, in both orientations, as `frames` lists what is drawn:
// inside the screen, a page's elements inside its pane (the detail pane of
// 448 or 704 points, or the 540 x 620 form sheet), no two things a person can
// touch on top of each other, and every home page row reachable by scrolling.

#include "support/DriverScriptTest.h"
#include "support/SimScripts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

namespace corvane::testing {
namespace {

using platform::Rect;

struct Element {
    std::string kind, text, state;
    Rect frame;
};

// The lines of `frames`: KIND "TEXT" [STATE] X Y W H.
std::vector<Element> parse(const std::string& out) {
    std::vector<Element> elements;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        auto open = line.find('"'), close = line.rfind('"');
        if (open == std::string::npos || close == open) continue;
        Element e;
        e.kind = line.substr(0, open - 1);
        e.text = line.substr(open + 1, close - open - 1);
        std::istringstream rest(line.substr(close + 1));
        std::vector<std::string> words;
        for (std::string w; rest >> w;) words.push_back(w);
        if (words.size() < 4) continue;
        if (words.size() == 5) e.state = words[0];
        std::size_t n = words.size();
        e.frame = Rect{std::stod(words[n - 4]), std::stod(words[n - 3]), std::stod(words[n - 2]), std::stod(words[n - 1])};
        elements.push_back(e);
    }
    return elements;
}

// Across, wholly inside; down, cut at the top and bottom only as a page that
// scrolls cuts what it shows (frames lists an element when any of it is in sight).
bool laidOutIn(const Rect& inner, const Rect& outer) {
    const double slack = 0.01;
    return inner.x >= outer.x - slack && inner.x + inner.width <= outer.x + outer.width + slack &&
           inner.y < outer.y + outer.height && inner.y + inner.height > outer.y;
}

bool inside(const Rect& inner, const Rect& outer) {
    const double slack = 0.01;
    return inner.x >= outer.x - slack && inner.y >= outer.y - slack && inner.x + inner.width <= outer.x + outer.width + slack &&
           inner.y + inner.height <= outer.y + outer.height + slack;
}

bool overlap(const Rect& a, const Rect& b) {
    double w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
    double h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
    return w > 0.5 && h > 0.5;
}

std::string show(const Element& e) {
    std::ostringstream out;
    out << e.kind << " \"" << e.text << "\" " << e.frame.x << " " << e.frame.y << " " << e.frame.width << " " << e.frame.height;
    return out.str();
}

// Frames the pages fix themselves, drawn as fixed and cut at the pane's edge:
// the grid pages' tiles (their last column) and the advertising banner.
bool fixedFrame(const Element& e) { return e.kind == "tile" || e.text == "Advertisement"; }

enum class Place { SettingsList, Pane, FormSheet, WholeScreen };

struct Screen {
    bool landscape;
    double width() const { return landscape ? 1024 : 768; }
    double height() const { return landscape ? 768 : 1024; }
    Rect pane() const { return {320, 64, width() - 320, height() - 64}; }
    Rect sheet() const { return {(width() - 540) / 2, (height() - 620) / 2, 540, 620}; }
    Rect whole() const { return {0, 0, width(), height()}; }
};

class LayoutTest : public DriverScriptTest {
protected:
    // Checks one screen: `where` is the place of the page in front; a prompt,
    // when one is up, comes after the page's elements and its navigation bar.
    void check(sim::Driver& driver, const Screen& screen, Place where, const std::string& what) {
        SCOPED_TRACE(what + (screen.landscape ? " (landscape)" : " (portrait)"));
        auto elements = parse(run(driver, "frames\n", {""}));
        ASSERT_FALSE(elements.empty());
        for (const auto& e : elements) {
            if (!fixedFrame(e)) {
                EXPECT_TRUE(laidOutIn(e.frame, screen.whole())) << "off the screen: " << show(e);
            }
        }

        // The Settings list's column comes first in the split view; then the
        // page, up to its navigation bar's title.
        std::size_t first = where == Place::Pane || where == Place::SettingsList ? 2 : 0;
        std::size_t last = first;
        while (last < elements.size() && elements[last].kind != "title") ++last;
        Rect place = where == Place::Pane ? screen.pane() : where == Place::FormSheet ? screen.sheet() : screen.whole();
        for (std::size_t i = first; i < last; ++i) {
            if (!fixedFrame(elements[i])) {
                EXPECT_TRUE(laidOutIn(elements[i].frame, place)) << "outside the page's place: " << show(elements[i]);
            }
        }

        // What a person can touch: rows, tiles, and buttons that are no part of
        // a row (a row's delete control and handle are the row's own).
        std::vector<Element> touchable;
        for (std::size_t i = first; i < elements.size(); ++i) {
            const Element& e = elements[i];
            if (e.kind == "alert" || e.kind == "sheet") touchable.clear(); // the prompt covers the page
            bool partOfRow = e.kind == "button" &&
                             std::any_of(touchable.begin(), touchable.end(),
                                         [&](const Element& r) { return r.kind == "row" && inside(e.frame, r.frame); });
            if (e.kind == "row" || e.kind == "tile" || (e.kind == "button" && !partOfRow)) touchable.push_back(e);
        }
        for (std::size_t i = 0; i < touchable.size(); ++i)
            for (std::size_t j = i + 1; j < touchable.size(); ++j)
                EXPECT_FALSE(overlap(touchable[i].frame, touchable[j].frame))
                    << show(touchable[i]) << " overlaps " << show(touchable[j]);
    }

    // Every row of the home page comes wholly into the pane by scrolling, and
    // the last one takes a tap at its centre.
    void checkHomeRows(sim::Driver& driver, const Screen& screen) {
        SCOPED_TRACE(screen.landscape ? "home rows (landscape)" : "home rows (portrait)");
        const char* rows[] = {"Enable Corvane",     "Ask for Password", "Enable on Phone",   "Lock Icons",
                              "Lock Deletion",      "Fast Lock",        "All Applications",  "All Locked Applications",
                              "Custom Passwords",   "Hide Applications", "Launch Hidden Apps", "Lock All",
                              "Unlock All",         "Other Settings",   "Numeric Password",  "Change Password",
                              "Change Safety Word", "Show Password"};
        std::set<std::string> seen;
        run(driver, "scroll up 100000\n", {""});
        Element lastRow;
        for (int step = 0; step < 20; ++step) {
            for (const auto& e : parse(run(driver, "frames\n", {""})))
                if (e.kind == "row" && inside(e.frame, screen.pane())) {
                    seen.insert(e.text);
                    if (e.text == "Show Password") lastRow = e;
                }
            run(driver, "scroll down 200\n", {""});
        }
        for (const char* row : rows) EXPECT_TRUE(seen.count(row)) << row << " never came wholly into the pane";
        ASSERT_EQ(lastRow.text, "Show Password");
        std::ostringstream tap;
        tap << "tap " << lastRow.frame.x + lastRow.frame.width / 2 << " " << lastRow.frame.y + lastRow.frame.height / 2 << "\nscreen\n";
        EXPECT_EQ(run(driver, tap.str(), {"alert:"}), "alert: Enter Your Safety Word\n") << "a click on the last row";
        run(driver, "press \"Cancel\"\nscroll up 100000\n", {""});
    }

    void walk(bool landscape) {
        Screen screen{landscape};
        auto driver = makeDriver();
        if (landscape) {
            ASSERT_EQ(run(*driver, "rotate landscape\n", {"ERROR"}), "");
        }
        check(*driver, screen, Place::SettingsList, "the Settings list before open");
        ASSERT_EQ(run(*driver, "open\nwait 2\n", {"ERROR"}), "");
        check(*driver, screen, Place::Pane, "the start page");
        ASSERT_EQ(run(*driver, "tap \"Setup\"\nwait 0.5\n", {"ERROR"}), "");
        check(*driver, screen, Place::FormSheet, "the setup form");
        ASSERT_EQ(run(*driver, "fill 1 \"blue\"\nfill 2 \"1234\"\nfill 3 \"1234\"\ntap \"Save\"\nwait 0.1\npress \"Dismiss\"\n", {"ERROR"}), "");
        check(*driver, screen, Place::Pane, "the home page");
        checkHomeRows(*driver, screen);
        ASSERT_EQ(run(*driver, "background\nopen\n", {"ERROR"}), "");
        check(*driver, screen, Place::Pane, "the gate's prompt");
        ASSERT_EQ(run(*driver, "type \"1234\"\npress \"Enter\"\ntap \"All Applications\"\nwait 2\n", {"ERROR"}), "");
        check(*driver, screen, Place::Pane, "the grid");
        ASSERT_EQ(run(*driver, "press \"Dismiss\"\ntap \"Photos\"\n", {"ERROR"}), "");
        check(*driver, screen, Place::Pane, "the grid's sheet");
        ASSERT_EQ(run(*driver, "press \"Lock\"\ntap \"Notes\"\npress \"Lock\"\nwait 1\nback\ntap \"All Locked Applications\"\n", {"ERROR"}), "");
        check(*driver, screen, Place::FormSheet, "the locked list");
        ASSERT_EQ(run(*driver, "tap \"Done\"\ntap \"Custom Passwords\"\nwait 0.1\ntype \"1234\"\npress \"Enter\"\nwait 0.2\n"
                               "tap \"Add New Password\"\ntype \"5678\"\npress \"Create\"\nwait 0.2\nmove \"Photos\" to 1 0\n",
                      {"ERROR"}),
                  "");
        check(*driver, screen, Place::FormSheet, "Custom Passwords with two groups");
        ASSERT_EQ(run(*driver, "tap \"Close\"\ntap \"Hide Applications\"\nwait 1.5\npress \"Dismiss\"\ntap \"Notes\"\npress \"Hide\"\nwait 1\n", {"ERROR"}), "");
        check(*driver, screen, Place::Pane, "the hide page");
        ASSERT_EQ(run(*driver, "back\ntap \"Launch Hidden Apps\"\n", {"ERROR"}), "");
        check(*driver, screen, Place::Pane, "the launch page");
        ASSERT_EQ(run(*driver, "back\ntap \"Other Settings\"\n", {"ERROR"}), "");
        check(*driver, screen, Place::Pane, "Other Settings");
        ASSERT_EQ(run(*driver, "back\ntap \"Change Password\"\ntype \"1234\"\npress \"Enter\"\n", {"ERROR"}), "");
        check(*driver, screen, Place::Pane, "the password change page");
        ASSERT_EQ(run(*driver, "back\napp Photos\npick library\n", {"ERROR"}), "");
        check(*driver, screen, Place::WholeScreen, "the guard's prompt");
        run(*driver, "press \"Cancel\"\napp Settings\n", {""});
        leave(*driver);
    }
};

TEST_F(LayoutTest, EveryPageFitsItsPlaceUpright) { walk(false); }
TEST_F(LayoutTest, EveryPageFitsItsPlaceOnItsSide) { walk(true); }

// A page open while the device turns takes the pane's new width; the banner
// takes the size of the orientation the pages are told about, even when the
// grid over the home page closes itself as the device turns.
TEST_F(LayoutTest, TurningLaysThePageOutAgainAndTheBannerFollows) {
    auto driver = makeDriver();
    ASSERT_EQ(run(*driver, kFirstSetupScript, {"ERROR"}), "");
    auto rowOf = [&](const std::string& name) {
        for (const auto& e : parse(run(*driver, "frames\n", {""})))
            if (e.kind == "row" && e.text == name) return e.frame;
        return Rect{};
    };
    auto banner = [&] {
        for (const auto& e : parse(run(*driver, "frames\n", {""})))
            if (e.text == "Advertisement") return e.frame;
        return Rect{};
    };
    // Rows inset 30 points from the pane's sides: 448 - 60 upright, 704 - 60 on the side.
    EXPECT_EQ(rowOf("Enable Corvane"), (Rect{350, 204, 388, 44}));
    EXPECT_EQ(banner(), (Rect{320, 64, 468, 60}));
    run(*driver, "rotate landscape\n", {""});
    EXPECT_EQ(rowOf("Enable Corvane"), (Rect{350, 204, 644, 44}));
    EXPECT_EQ(banner(), (Rect{320, 64, 728, 90}));
    ASSERT_EQ(run(*driver, "tap \"All Applications\"\nwait 2\nrotate portrait\nscreen\n", {"page:"}), "page: Corvane Lite\n");
    EXPECT_EQ(banner(), (Rect{320, 64, 468, 60})) << "the home page's banner after the grid closed itself";
    EXPECT_EQ(rowOf("Enable Corvane"), (Rect{350, 204, 388, 44}));
}

} // namespace
} // namespace corvane::testing
