// Commands about the device as a whole: output, time, and the system-wide centre.

#include "platform/foundation/DarwinNotifyCenter.h"
#include "platform/foundation/RunLoop.h"
#include "sim/Commands.h"
#include "sim/Driver.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace sim {

namespace {

// One wait lets at most a day pass, so that the clock stays a finite number of
// seconds however many waits a script holds.
constexpr double kMaxWaitSeconds = 86400;

// Accepts the text only when all of it parses as one finite number of 0 or more: "1.5" gives 1.5,
// while "1.5s" fails because parsing stops before the end, and "-2" fails the sign check.
std::optional<double> parseSeconds(const std::string& text) {
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value) || value < 0) return std::nullopt;
    return value;
}

// The usages as "help" shows them: each form, then its description in one
// column. A form and its description are parted by two spaces or more.
std::vector<std::string> helpLines(const std::vector<std::string>& usages) {
    // Each usage can hold several forms, one per line; every line becomes a (form, description)
    // row so that all forms share one description column.
    std::vector<std::pair<std::string, std::string>> rows;
    for (const auto& usage : usages) {
        std::size_t start = 0;
        // Using <= means an empty usage, or a trailing newline, still yields one row, an empty
        // form with no description.
        while (start <= usage.size()) {
            std::size_t end = usage.find('\n', start);
            if (end == std::string::npos) end = usage.size();
            std::string line = usage.substr(start, end - start);
            // The first double space ends the form, and the description starts at the next
            // non-blank: "wait SECONDS      let..." gives "wait SECONDS" and "let...".
            std::size_t gap = line.find("  ");
            if (gap == std::string::npos) rows.emplace_back(line, "");
            else rows.emplace_back(line.substr(0, gap), line.substr(line.find_first_not_of(' ', gap)));
            start = end + 1;
        }
    }
    // Descriptions start two columns after the widest form: with forms "help" (4) and "wait
    // SECONDS" (12), "help" gets 10 spaces of padding.
    std::size_t width = 0;
    for (const auto& row : rows) width = std::max(width, row.first.size());
    std::vector<std::string> lines;
    for (const auto& [form, description] : rows)
        lines.push_back(description.empty() ? form : form + std::string(width + 2 - form.size(), ' ') + description);
    return lines;
}

} // namespace

void registerBasicCommands(Driver& driver) {
    // The handler keeps a reference to the driver, so it is valid only while that driver exists,
    // which holds because the driver owns its commands.
    driver.addCommand("help", "help                     list the commands", [&driver](const Driver::Arguments& args, std::ostream& out) -> std::optional<std::string> {
        if (!args.empty()) return "help takes no arguments";
        for (const auto& line : helpLines(driver.usages())) out << line << "\n";
        return std::nullopt;
    });

    driver.addCommand("echo", "echo TEXT...             print TEXT", [](const Driver::Arguments& args, std::ostream& out) -> std::optional<std::string> {
        // The words come from the tokenizer, so blanks inside quotes survive, but runs of blanks
        // outside quotes print as one space.
        for (std::size_t i = 0; i < args.size(); ++i) out << (i ? " " : "") << args[i];
        out << "\n";
        return std::nullopt;
    });

    driver.addCommand("wait", "wait SECONDS             let simulated time pass on the run loop (at most 86400)", [](const Driver::Arguments& args, std::ostream&) -> std::optional<std::string> {
        if (args.size() != 1) return "usage: wait SECONDS";
        auto seconds = parseSeconds(args[0]);
        if (!seconds) return "wait: \"" + args[0] + "\" is not a number of seconds (0 or more)";
        // The limit is inclusive: "86400" runs, "86400.5" is refused before any time passes.
        if (*seconds > kMaxWaitSeconds) return "wait: " + args[0] + " seconds is more than a day (86400 seconds) at a time";
        // Advances the main run loop's simulated clock by that many seconds, letting timers due
        // within them fire.
        platform::RunLoop::main().runFor(*seconds);
        return std::nullopt;
    });

    driver.addCommand("quit", "quit                     end the session or script", [&driver](const Driver::Arguments& args, std::ostream&) -> std::optional<std::string> {
        if (!args.empty()) return "quit takes no arguments";
        // Sets a flag only; the script or session loop checks it and stops before reading another
        // line.
        driver.requestQuit();
        return std::nullopt;
    });

    driver.addCommand("notify", "notify NAME              post a system-wide notification", [](const Driver::Arguments& args, std::ostream&) -> std::optional<std::string> {
        // A quoted empty argument ("") tokenizes to one empty word, so the emptiness check is
        // needed besides the count.
        if (args.size() != 1 || args[0].empty()) return "usage: notify NAME";
        notify_post(args[0].c_str());
        return std::nullopt;
    });

    driver.addCommand("events", "events                   every system-wide name posted since the device started", [](const Driver::Arguments& args, std::ostream& out) -> std::optional<std::string> {
        if (!args.empty()) return "events takes no arguments";
        // Prints every name the shared centre recorded, in its history order, each on a line
        // prefixed "notify: ".
        for (const auto& name : platform::DarwinNotifyCenter::shared().history()) out << "notify: " << name << "\n";
        return std::nullopt;
    });
}

} // namespace sim
