// The owner's hands in the Settings app: opening the Corvane Lite entry,
// reading the screen, and every touch and key of issue-level scripts.

#include "platform/automation/Automation.h"
#include "platform/uikit/Geometry.h"
#include "platform/uikit/PromptView.h"
#include "sim/Commands.h"
#include "sim/Driver.h"
#include "sim/Gestures.h"
#include "sim/ScreenLayout.h"
#include "sim/ScreenText.h"
#include "sim/SettingsHost.h"

#include <charconv>
#include <cmath>
#include <memory>
#include <ostream>

namespace sim {

namespace {

using platform::Automation;
using Error = std::optional<std::string>;

// Puts the command's name in front of the last error text Automation keeps, e.g. "tap: " followed
// by that text.
Error failed(const std::string& command) { return command + ": " + Automation::lastError(); }

// The whole text must be a decimal integer: "3" gives 3 and "-1" gives -1, while "3x", " 3" and an
// empty text give nothing.
std::optional<int> parseIndex(const std::string& text) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Follows the same rule for numbers with a fraction. Out-of-range values, infinities and NaN are
// rejected, so every point used is finite.
std::optional<double> parseCoordinate(const std::string& text) {
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

} // namespace

// One host serves both open and tap through a shared pointer, which keeps it alive while either
// command is registered. Showing the list here puts the Settings list on screen before any command
// runs; the bundle loads only on open.
void registerSettingsCommands(Driver& driver) {
    auto host = std::make_shared<SettingsHost>(driver.device());
    host->showList();

    driver.addCommand("open", "open                     open the Corvane Lite entry of Settings", [host](const Driver::Arguments& args, std::ostream&) -> Error {
        if (!args.empty()) return "open takes no arguments";
        if (auto error = host->open()) return "open: " + *error;
        return std::nullopt;
    });

    driver.addCommand("screen", "screen                   print what the front app shows", [](const Driver::Arguments& args, std::ostream& out) -> Error {
        if (!args.empty()) return "screen takes no arguments";
        for (const auto& line : ScreenText::shared().describe()) out << line << "\n";
        return std::nullopt;
    });

    // Two arguments are always read as a point, so two words that are not numbers give the usage
    // text instead of a named tap. One argument is taken as a name.
    driver.addCommand("tap", "tap \"X\" | tap X Y         tap a bar button, row or named item; or a point", [host](const Driver::Arguments& args, std::ostream& out) -> Error {
        if (args.size() == 2) {
            auto x = parseCoordinate(args[0]), y = parseCoordinate(args[1]);
            if (!x || !y) return "usage: tap \"X\" or tap X Y";
            // A table row's editing controls take the touch before the row does.
            std::string row;
            bool deleted = false;
            // A table row's editing controls are tried first. When one of them took the touch and
            // deleted the row, the row's title is printed.
            if (Gestures::tapTableControl({*x, *y}, &row, &deleted)) {
                if (deleted) out << "deleted: " << row << "\n";
                return std::nullopt;
            }
            // A point of the screen, bars included, as the picture shows it.
            auto openEntry = [host]() -> Error {
                if (auto error = host->open()) return *error;
                return std::nullopt;
            };
            if (auto error = ScreenLayout::current().tap({*x, *y}, openEntry)) return "tap: " + *error;
            return std::nullopt;
        }
        if (args.size() != 1) return "usage: tap \"X\" or tap X Y";
        if (!Automation::tap(args[0])) return failed("tap");
        return std::nullopt;
    });

    driver.addCommand("fill", "fill N \"TEXT\"            set the text of the N-th text row", [](const Driver::Arguments& args, std::ostream&) -> Error {
        // A wrong count of arguments and a bad N both give the same usage text.
        auto n = args.size() == 2 ? parseIndex(args[0]) : std::nullopt;
        if (!n) return "usage: fill N \"TEXT\"";
        if (!Automation::fillTextRow(*n, args[1])) return failed("fill");
        return std::nullopt;
    });

    driver.addCommand("type", "type \"TEXT\"              type key by key into the focused field", [](const Driver::Arguments& args, std::ostream&) -> Error {
        if (args.size() != 1) return "usage: type \"TEXT\"";
        if (!Automation::typeText(args[0])) return failed("type");
        return std::nullopt;
    });

    driver.addCommand("press", "press \"TITLE\" | press N   press a button of the top alert or sheet", [](const Driver::Arguments& args, std::ostream&) -> Error {
        if (args.size() != 1) return "usage: press \"TITLE\" or press N";
        bool ok = false;
        // Any argument that reads as an integer is taken as a button index. So a button titled
        // only with digits, such as "2", is pressed by index 2, not by its title.
        if (auto index = parseIndex(args[0]))
            ok = Automation::pressButton(*index);
        else
            ok = Automation::pressButton(args[0]);
        if (!ok) return failed("press");
        return std::nullopt;
    });

    driver.addCommand("return", "return                   the Return key in the edited row", [](const Driver::Arguments& args, std::ostream&) -> Error {
        if (!args.empty()) return "return takes no arguments";
        // In an alert's text field, Return presses the alert's first button
        // that is not its cancel button, as the tablet's keyboard does.
        if (auto prompt = Automation::topPrompt(); prompt && Automation::focusedField()) {
            for (int i = 0; i < prompt->numberOfButtons(); ++i)
                if (i != prompt->cancelButtonIndex()) {
                    if (!Automation::pressButton(i)) return failed("return");
                    return std::nullopt;
                }
        }
        if (!Automation::pressReturn()) return failed("return");
        return std::nullopt;
    });

    driver.addCommand("set", "set \"ID\" on|off          flip a switch row", [](const Driver::Arguments& args, std::ostream&) -> Error {
        // Only the exact words "on" and "off" are accepted.
        if (args.size() != 2 || (args[1] != "on" && args[1] != "off")) return "usage: set \"ID\" on|off";
        if (!Automation::setSwitch(args[0], args[1] == "on")) return failed("set");
        return std::nullopt;
    });

    driver.addCommand("back", "back                     the navigation bar's back button", [](const Driver::Arguments& args, std::ostream&) -> Error {
        if (!args.empty()) return "back takes no arguments";
        if (!Automation::back()) return failed("back");
        return std::nullopt;
    });

    driver.addCommand("background", "background               the home button: the front app resigns active", [](const Driver::Arguments& args, std::ostream&) -> Error {
        if (!args.empty()) return "background takes no arguments";
        // Has no failure to report, so the command always succeeds.
        Automation::background();
        return std::nullopt;
    });

    driver.addCommand("rotate", "rotate portrait|landscape  turn the device", [](const Driver::Arguments& args, std::ostream&) -> Error {
        if (args.size() != 1 || (args[0] != "portrait" && args[0] != "landscape")) return "usage: rotate portrait|landscape";
        // "landscape" always means the left landscape orientation.
        Automation::rotate(args[0] == "portrait" ? platform::InterfaceOrientation::Portrait
                                                 : platform::InterfaceOrientation::LandscapeLeft);
        return std::nullopt;
    });
}

} // namespace sim
