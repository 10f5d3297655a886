#pragma once
// The reliability tests run parts of themselves in other processes: the test
// program starts itself again with one DISABLED_ case selected (gtest runs it
// only when asked to), so that a child can be killed, traced or run with
// faults injected while the parent checks what is left on disk.

#include <map>
#include <string>
#include <vector>

namespace corvane::testing {

struct ChildOptions {
    std::string test;                          // the case, e.g. "ReliabilityChild.DISABLED_Commit"
    std::map<std::string, std::string> env;    // added to this process's environment
    std::vector<std::string> wrapper;          // a program that runs the child (strace ...)
    int reportFd = -1;                         // becomes the child's descriptor 3 when set
};

// Starts the child; its pid, or -1. No shell is involved.
int startChild(const ChildOptions& options);
// Waits for the child; its exit status, 128 + signal when killed, -1 on error.
int waitChild(int pid);
// Starts and waits.
int runChild(const ChildOptions& options);

// Where the tests' figures go: one line per test in the build folder, from which
// tests/reliability/write_readme.py writes the table of tests/reliability/README.md.
void recordResult(const std::string& test, const std::string& load, long faults, long hostile, long lost);

// Temporary files of the atomic replace ("NAME.XXXXXX") next to a host path.
int leftoverCount(const std::string& hostPath);

} // namespace corvane::testing
