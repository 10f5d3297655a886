#include "sim/Driver.h"

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Value.h"
#include "sim/Commands.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <istream>
#include <ostream>
#include <poll.h>
#include <readline/history.h>
#include <readline/readline.h>
#include <stdexcept>
#include <unistd.h>

namespace sim {

Driver::Driver(SimDeviceOptions options) : device_(std::move(options)) { registerAllCommands(*this); }

void Driver::addCommand(const std::string& name, const std::string& usage, Handler handler) {
    if (commands_.count(name)) throw std::logic_error("command \"" + name + "\" registered twice");
    commands_.emplace(name, Command{usage, std::move(handler)});
    order_.push_back(name);
}

std::vector<std::string> Driver::usages() const {
    std::vector<std::string> out;
    for (const auto& name : order_) out.push_back(commands_.at(name).usage);
    return out;
}

std::optional<std::string> Driver::tokenize(const std::string& line, Arguments& words) {
    words.clear();
    std::string word;
    bool inWord = false, quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (quoted) {
            if (c == '"') {
                quoted = false;
            } else if (c == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
                word += line[++i];
            } else {
                word += c;
            }
            continue;
        }
        if (c == '#') break;
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (inWord) words.push_back(std::move(word));
            word.clear();
            inWord = false;
            continue;
        }
        inWord = true;
        if (c == '"') quoted = true;
        else word += c;
    }
    if (quoted) return "unterminated quote";
    if (inWord) words.push_back(std::move(word));
    return std::nullopt;
}

std::optional<std::string> Driver::runLine(const std::string& line, std::ostream& out) {
    Arguments words;
    // Text enters the device as valid UTF-8: a stray byte becomes U+FFFD here,
    // so nothing downstream ever holds it.
    if (auto error = tokenize(platform::validUtf8(line), words)) return error;
    if (words.empty()) return std::nullopt;
    auto it = commands_.find(words.front());
    if (it == commands_.end()) return "unknown command \"" + words.front() + "\" (\"help\" lists the commands)";
    Arguments args(words.begin() + 1, words.end());
    std::optional<std::string> error;
    try {
        error = it->second.handler(args, out);
    } catch (const std::exception& e) {
        error = words.front() + ": " + e.what();
    }
    // Between two actions of a person the device's run loop turns: what the
    // command posted or scheduled for now is delivered before the next line.
    platform::RunLoop::main().runUntilIdle();
    return error;
}

// A script saved by an editor that marks its text as UTF-8 starts with the mark;
// it is no part of the first command.
void Driver::skipByteOrderMark(std::string& line) {
    if (line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
}

int Driver::runScript(std::istream& in, const std::string& name, std::ostream& out, std::ostream& err) {
    std::string line;
    std::size_t number = 0;
    while (!quitRequested_ && std::getline(in, line)) {
        ++number;
        if (number == 1) skipByteOrderMark(line);
        if (auto error = runLine(line, out)) {
            out.flush();
            err << name << ":" << number << ": error: " << *error << "\n";
            err.flush();
            return 1;
        }
    }
    out.flush();
    if (in.bad()) {
        err << name << ": error: cannot read the script\n";
        return 1;
    }
    return 0;
}

namespace {

// GNU Readline's callback interface, so that the run loop's timers keep falling
// due while a person edits a line. Readline calls back through a plain
// function; the finished line waits here until the session takes it.
struct ReadlineLine {
    bool ready = false, atEnd = false;
    std::string text;
};
ReadlineLine* pendingLine = nullptr;

void takeReadlineLine(char* line) {
    if (!pendingLine) return;
    pendingLine->ready = true;
    if (!line) {
        pendingLine->atEnd = true;
    } else {
        pendingLine->text = line;
        if (*line) add_history(line);
        std::free(line);
    }
    // The prompt comes back only after the command's output.
    rl_callback_handler_remove();
}

} // namespace

int Driver::runInteractive(int fd, std::ostream& out, std::ostream& err, WallClock wallClock) {
    if (!wallClock) {
        wallClock = [] {
            using namespace std::chrono;
            return duration<double>(steady_clock::now().time_since_epoch()).count();
        };
    }
    const bool terminal = ::isatty(fd);
    double last = wallClock();
    auto followWallClock = [&] {
        double now = wallClock();
        if (now > last) platform::RunLoop::main().runFor(now - last);
        last = now;
    };
    // While nobody types, pending timers still fall due on time.
    auto waitForInput = [&]() -> int {
        pollfd pfd{fd, POLLIN, 0};
        int timeout = platform::RunLoop::main().pendingCount() ? 50 : -1;
        int ready = ::poll(&pfd, 1, timeout);
        followWallClock();
        return ready;
    };

    // At a terminal, Readline edits the line and keeps the history.
    FILE* terminalIn = nullptr;
    if (terminal) {
        terminalIn = ::fdopen(::dup(fd), "r");
        rl_instream = terminalIn;
        rl_outstream = stdout;
    }
    std::string buffer;
    bool atEnd = false;
    auto nextLine = [&](std::string& line) -> bool {
        if (terminal && terminalIn) {
            out.flush();
            ReadlineLine taken;
            pendingLine = &taken;
            rl_callback_handler_install("corvane> ", takeReadlineLine);
            while (!taken.ready) {
                int ready = waitForInput();
                if (ready < 0 && errno != EINTR) {
                    taken.ready = taken.atEnd = true;
                    rl_callback_handler_remove();
                } else if (ready > 0) {
                    rl_callback_read_char();
                }
            }
            pendingLine = nullptr;
            line = taken.text;
            return !taken.atEnd;
        }
        std::size_t newline;
        while ((newline = buffer.find('\n')) == std::string::npos && !atEnd) {
            int ready = waitForInput();
            if (ready < 0 && errno != EINTR) atEnd = true;
            if (ready <= 0) continue;
            char chunk[4096];
            ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) atEnd = true;
            else buffer.append(chunk, static_cast<std::size_t>(n));
        }
        if (newline == std::string::npos && buffer.empty()) return false;
        line = buffer.substr(0, newline);
        buffer.erase(0, newline == std::string::npos ? buffer.size() : newline + 1);
        return true;
    };

    bool firstLine = true, failed = false;
    std::string line;
    while (!quitRequested_ && nextLine(line)) {
        if (firstLine) skipByteOrderMark(line);
        firstLine = false;
        followWallClock();
        if (auto error = runLine(line, out)) {
            out.flush();
            err << "error: " << *error << "\n";
            err.flush();
            failed = true;
        }
        out.flush();
    }
    if (terminalIn) std::fclose(terminalIn);
    if (terminal && !quitRequested_) out << "\n";
    out.flush();
    // Commands piped in are a script without a name: one that went wrong ends
    // with the status a script file's error gives. A person at the terminal has
    // seen each error already.
    return failed && !terminal ? 1 : 0;
}

} // namespace sim
