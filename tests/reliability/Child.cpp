/*
 * Relaunches the running test binary as a child process with one gtest case selected, an adjusted
 * environment, and descriptor 3 wired to a report channel. It then reaps the child and folds its
 * end into a single status number. startChild and waitChild are separate so a caller can act on
 * the child between them, and runChild joins them. The file also writes one tab-separated result
 * line per test and counts the temporary siblings a replace leaves next to a path.
 */
#include "reliability/Child.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace corvane::testing {

int startChild(const ChildOptions& options) {
    // The child is this very executable, so the selected case must be compiled into the same
    // binary.
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::vector<std::string> args = options.wrapper;
    args.push_back(self);
    args.push_back("--gtest_also_run_disabled_tests");
    args.push_back("--gtest_filter=" + options.test);
    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        std::string key = entry.substr(0, entry.find('='));
        // Inherited entries whose key the options override are dropped, so each overridden key
        // appears once, with the option's value.
        if (!options.env.count(key)) envText.push_back(entry);
    }
    for (const auto& [key, value] : options.env) envText.push_back(key + "=" + value);
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = ::fork();
    // The parent and a failed fork (-1) both return here; only the child goes on.
    if (pid != 0) return pid;
    int devnull = ::open("/dev/null", O_WRONLY);
    ::dup2(options.reportFd >= 0 ? options.reportFd : devnull, 3);
    // Silences the child's standard output; standard error is kept.
    if (devnull >= 0) ::dup2(devnull, 1);
    ::execvpe(argv[0], argv.data(), envp.data());
    ::_exit(127);
}

int waitChild(int pid) {
    int status = 0;
    // Waits interrupted by a signal are retried; any other failure yields -1.
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // Example: a child killed by SIGKILL (9) yields 137.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

int runChild(const ChildOptions& options) {
    int pid = startChild(options);
    return pid < 0 ? -1 : waitChild(pid);
}

void recordResult(const std::string& test, const std::string& load, long faults, long hostile, long lost) {
    std::filesystem::path folder = std::filesystem::path(CORVANE_BINARY_DIR) / "reliability-results";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // Each call truncates the test's file, so the file holds only the latest line for that test.
    std::ofstream(folder / (test + ".tsv")) << test << '\t' << load << '\t' << faults << '\t' << hostile << '\t' << lost
                                            << '\n';
}

int leftoverCount(const std::string& hostPath) {
    std::filesystem::path path(hostPath);
    std::string name = path.filename().string();
    int count = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(path.parent_path(), error)) {
        std::string other = entry.path().filename().string();
        // Keeps NAME, a dot and six more characters: for prefs.plist, prefs.plist.Ab12Cd is 7
        // longer and counts once its six characters are all alphanumeric.
        if (other.size() != name.size() + 7 || other.compare(0, name.size() + 1, name + ".") != 0) continue;
        bool letters = true;
        for (std::size_t i = name.size() + 1; i < other.size(); ++i)
            letters = letters && std::isalnum(static_cast<unsigned char>(other[i]));
        count += letters;
    }
    return count;
}

} // namespace corvane::testing
