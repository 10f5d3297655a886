/*
 * Keeps every written log line in a process-wide vector and echoes it to standard error. format
 * expands "%@" and "%%" in one left-to-right pass.
 */
#include "platform/foundation/Log.h"

#include <cstdio>

namespace platform {

namespace {
std::vector<std::string>& logLines() {
    static std::vector<std::string> lines;
    return lines;
}
} // namespace

void Log::write(const std::string& line) {
    logLines().push_back(line);
    std::fprintf(stderr, "%s\n", line.c_str());
}

const std::vector<std::string>& Log::lines() { return logLines(); }

void Log::clear() { logLines().clear(); }

std::string format(const std::string& pattern, const std::vector<std::string>& args) {
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // A '%' at the end of the pattern, or followed by any other character, is copied as it
        // stands.
        if (pattern[i] == '%' && i + 1 < pattern.size()) {
            if (pattern[i + 1] == '@') {
                // Missing arguments print "(null)": format("%@ and %@", {"a"}) gives "a and
                // (null)"; extra arguments are ignored.
                out += next < args.size() ? args[next] : "(null)";
                ++next;
                ++i;
                continue;
            }
            if (pattern[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
        }
        out += pattern[i];
    }
    return out;
}

} // namespace platform
