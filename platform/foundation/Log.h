#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

// The system log. Lines go to standard error and are kept for whoever wants to read them.
class Log {
public:
    static void write(const std::string& line);
    static const std::vector<std::string>& lines();
    static void clear();
};

// "%@" formatting: each "%@" takes the next argument's text, "%%" is a percent sign.
std::string format(const std::string& pattern, const std::vector<std::string>& args);

} // namespace platform
