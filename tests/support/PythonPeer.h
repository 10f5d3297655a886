#pragma once
// Python's plistlib as the independent peer of the property-list code: it
// writes files for us to read and reads what we write, and it is stricter than
// libplist (it rejects control characters in XML and trailing garbage), so it
// also catches files that must never be produced.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace corvane::testing {

inline bool pythonAvailable() {
    std::string python = CORVANE_PYTHON;
    return !python.empty() && python.find("NOTFOUND") == std::string::npos && std::filesystem::exists(python);
}

struct PythonRun {
    int status = -1; // exit status; -1 when the interpreter could not be run
    std::string output;
};

// Runs a script with the given arguments from a scratch file in folder; the
// script's standard output and error are returned together.
inline PythonRun runPython(const std::string& folder, const std::string& script, const std::vector<std::string>& args = {}) {
    auto quote = [](const std::string& s) {
        std::string out = "'";
        for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return out + "'";
    };
    std::string path = folder + "/peer.py";
    std::ofstream(path) << script;
    std::string command = quote(CORVANE_PYTHON) + " " + quote(path);
    for (const auto& a : args) command += " " + quote(a);
    command += " 2>&1";
    PythonRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
    int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

} // namespace corvane::testing

#define CORVANE_REQUIRE_PYTHON()                                                                   \
    do {                                                                                           \
        if (!corvane::testing::pythonAvailable()) GTEST_SKIP() << "Python is not available";       \
    } while (0)
