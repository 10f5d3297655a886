#pragma once
// The simulator's driver: the developer menu of the simulated device. It reads
// command lines from a script or from the terminal and runs them against one
// SimDevice. Commands live in groups, one file each, every group registering
// itself with addCommand() from the list in Commands.cpp.
//
// A line is a command name and its arguments, separated by blanks. An argument
// with blanks goes in double quotes (inside them \" and \\ stand for " and \).
// Outside quotes, # starts a comment that runs to the end of the line.

#include "sim/SimDevice.h"

#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sim {

class Driver {
public:
    using Arguments = std::vector<std::string>;
    // Runs one command with its arguments (the name not included), writing what
    // it shows to out. Returns an error text when the arguments are wrong or
    // the command cannot be done.
    using Handler = std::function<std::optional<std::string>(const Arguments& args, std::ostream& out)>;
    // Seconds on some steady clock; the interactive session follows it.
    using WallClock = std::function<double()>;

    // Starts the device and registers every command group.
    explicit Driver(SimDeviceOptions options = {});
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    SimDevice& device() { return device_; }

    // The usage is what "help" shows: one line per form of the command, each the
    // form and what it does ("wait SECONDS    let simulated time pass").
    // A name can be registered once; a second registration is a programming error.
    void addCommand(const std::string& name, const std::string& usage, Handler handler);
    // The usages, in registration order.
    std::vector<std::string> usages() const;

    // Splits a line into words; an error text for an unterminated quote.
    static std::optional<std::string> tokenize(const std::string& line, Arguments& words);

    // Runs one line, then lets the run loop do what is due now. An error text
    // for an unknown command or a failing one; a blank or comment line does nothing.
    std::optional<std::string> runLine(const std::string& line, std::ostream& out);

    // Runs the lines of a script until its end or "quit". The first error is
    // written to err as "NAME:LINE: error: ..." and ends the script. Returns the
    // process exit status: 0, or 1 after an error or when the script cannot be
    // read ("NAME: error: ...").
    int runScript(std::istream& in, const std::string& name, std::ostream& out, std::ostream& err);

    // Reads commands from a file descriptor (the terminal) until its end or
    // "quit", with a prompt when it is a terminal. An error is shown and the
    // session goes on. Between commands the virtual clock follows the wall
    // clock, and timers fall due while the session waits for input. Returns 0,
    // or 1 when the input is no terminal and a command failed.
    int runInteractive(int fd, std::ostream& out, std::ostream& err, WallClock wallClock = {});

    // Ends the script or session after the current command.
    void requestQuit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }

private:
    static void skipByteOrderMark(std::string& line);

    struct Command {
        std::string usage;
        Handler handler;
    };

    SimDevice device_;
    std::map<std::string, Command> commands_;
    std::vector<std::string> order_;
    bool quitRequested_ = false;
};

} // namespace sim
