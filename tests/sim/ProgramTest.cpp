// The device program as a person starts it: its messages, warnings and exit
// status for the options and for commands piped in.

#include "sim/DeviceFolder.h"
#include "support/TestDevice.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <unistd.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <sys/wait.h>

namespace {

struct Finished {
    int status;
    std::string err;
};

// Runs the program through bash (for "exec -a", which names it as ./run.sh does),
// with the given standard input; stdout is dropped, stderr kept.
Finished runProgram(const std::string& folder, const std::string& name, const std::string& arguments, const std::string& input) {
    const std::string in = folder + "/stdin.txt", err = folder + "/stderr.txt";
    std::ofstream(in) << input;
    std::string command = "bash -c 'exec -a " + name + " \"$0\" \"$@\"' " + CORVANE_DEVICE_PROGRAM + " " + arguments +
                          " <'" + in + "' >/dev/null 2>'" + err + "'";
    int status = std::system(command.c_str());
    std::stringstream text;
    text << std::ifstream(err).rdbuf();
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text.str()};
}

} // namespace

class ProgramTest : public corvane::testing::DeviceTest {};

TEST_F(ProgramTest, MessagesNameTheCommandThePersonRan) {
    struct Case {
        const char* name;
        std::string arguments, input;
        int status;
        std::vector<std::string> said;
    };
    const std::string dev = "--device '" + device.root() + "/dev'";
    const Case cases[] = {
        {"corvane-device", "--bogus", "", 2, {"corvane-device: unknown option \"--bogus\"", "(corvane-device --help shows"}},
        {"./run.sh", "--bogus", "", 2, {"./run.sh: unknown option \"--bogus\"", "(./run.sh --help shows"}},
        {"./run.sh", dev + " --catalogue '" + device.root() + "' --terminal", "echo hi\n", 0,
         {"./run.sh: warning: --catalogue " + device.root() + " is not a regular file"}},
        {"./run.sh", dev + " --catalogue /no/such/catalogue.plist --terminal", "", 0,
         {"warning: --catalogue /no/such/catalogue.plist"}},
        // Commands piped in go on after an error, and end as a failed script does.
        {"./run.sh", dev + " --terminal", "echo a\nbogus\necho b\n", 1, {"error: unknown command \"bogus\""}},
        {"./run.sh", dev + " --terminal", "echo a\n", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        Finished run = runProgram(device.root(), c.name, c.arguments, c.input);
        EXPECT_EQ(run.status, c.status) << run.err;
        for (const auto& part : c.said) EXPECT_NE(run.err.find(part), std::string::npos) << run.err;
        if (c.said.empty()) {
            EXPECT_EQ(run.err.find("warning"), std::string::npos) << run.err;
        }
    }
}

// A folder of a person's own files, or one that another process has open, is
// refused with status 2, before anything is written or erased in it.
TEST_F(ProgramTest, AFolderThatIsNotTheProgramsToTakeIsRefused) {
    const std::string own = device.root() + "/notes";
    std::filesystem::create_directories(own);
    std::ofstream(own + "/thesis.txt") << "t\n";
    const std::string inUse = device.root() + "/dev";
    sim::DeviceFolder held(inUse);
    struct Case {
        std::string arguments, input;
        std::string said;
    };
    const Case cases[] = {
        {"--device '" + own + "' --script /dev/null", "", own + " holds files of its own and is no device folder"},
        {"--device '" + own + "' --reset --script /dev/null", "yes\n", own + " holds files of its own"},
        {"--device '" + own + "' --terminal", "echo hi\n", own + " holds files of its own"},
        {"--device '" + inUse + "' --script /dev/null", "",
         "the device folder " + inUse + " is in use by process " + std::to_string(::getpid())},
        {"--device '" + inUse + "' --terminal", "", "is in use by process"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        Finished run = runProgram(device.root(), "corvane-device", c.arguments, c.input);
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    }
    std::set<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(own)) left.insert(entry.path().filename().string());
    EXPECT_EQ(left, std::set<std::string>{"thesis.txt"});
}
