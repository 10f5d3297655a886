// Commands about the device as a whole: output, time, and the system-wide centre.

#include "platform/foundation/DarwinNotifyCenter.h"
#include "platform/foundation/RunLoop.h"
#include "sim/Commands.h"
#include "sim/Driver.h"

#include <charconv>
#include <cmath>
#include <ostream>

namespace sim {

namespace {

std::optional<double> parseSeconds(const std::string& text) {
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value) || value < 0) return std::nullopt;
    return value;
}

} // namespace

void registerBasicCommands(Driver& driver) {
    driver.addCommand("help", "help                     list the commands", [&driver](const Driver::Arguments& args, std::ostream& out) -> std::optional<std::string> {
        if (!args.empty()) return "help takes no arguments";
        for (const auto& usage : driver.usages()) out << usage << "\n";
        return std::nullopt;
    });

    driver.addCommand("echo", "echo TEXT...             print TEXT", [](const Driver::Arguments& args, std::ostream& out) -> std::optional<std::string> {
        for (std::size_t i = 0; i < args.size(); ++i) out << (i ? " " : "") << args[i];
        out << "\n";
        return std::nullopt;
    });

    driver.addCommand("wait", "wait SECONDS             let simulated time pass on the run loop", [](const Driver::Arguments& args, std::ostream&) -> std::optional<std::string> {
        if (args.size() != 1) return "usage: wait SECONDS";
        auto seconds = parseSeconds(args[0]);
        if (!seconds) return "wait: \"" + args[0] + "\" is not a number of seconds (0 or more)";
        platform::RunLoop::main().runFor(*seconds);
        return std::nullopt;
    });

    driver.addCommand("quit", "quit                     end the session or script", [&driver](const Driver::Arguments& args, std::ostream&) -> std::optional<std::string> {
        if (!args.empty()) return "quit takes no arguments";
        driver.requestQuit();
        return std::nullopt;
    });

    driver.addCommand("notify", "notify NAME              post a system-wide notification", [](const Driver::Arguments& args, std::ostream&) -> std::optional<std::string> {
        if (args.size() != 1 || args[0].empty()) return "usage: notify NAME";
        notify_post(args[0].c_str());
        return std::nullopt;
    });

    driver.addCommand("events", "events                   every system-wide name posted since the device started", [](const Driver::Arguments& args, std::ostream& out) -> std::optional<std::string> {
        if (!args.empty()) return "events takes no arguments";
        for (const auto& name : platform::DarwinNotifyCenter::shared().history()) out << "notify: " << name << "\n";
        return std::nullopt;
    });
}

} // namespace sim
