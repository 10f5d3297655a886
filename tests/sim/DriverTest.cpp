// The driver as scripts and the terminal use it: lines, errors, and the first
// commands (basic ones and the store).

#include "sim/Driver.h"

#include "platform/foundation/DarwinNotifyCenter.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "settings/store/PreferenceStore.h"
#include "support/TestDevice.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <unistd.h>

using platform::RunLoop;
using platform::Value;
using sim::Driver;

namespace {

// What one run of the driver leaves behind: its exit status, with standard output and standard
// error held apart so each can be compared whole.
struct Outcome {
    int status;
    std::string out, err;
};

} // namespace

class DriverTest : public corvane::testing::DeviceTest {
protected:
    // The base DeviceTest is built before this member, so options() can already read device when
    // the driver is initialized.
    DriverTest() : driver(options()) {}

    sim::SimDeviceOptions options() const {
        sim::SimDeviceOptions o;
        // Roots the simulated device in the folder that the DeviceTest fixture set up for this
        // test.
        o.folder = device.root();
        return o;
    }

    Outcome script(const std::string& text) {
        std::istringstream in(text);
        std::ostringstream out, err;
        // The name passed here is the one that error messages begin with, as in test.script:4:
        // error: ...
        int status = driver.runScript(in, "test.script", out, err);
        return {status, out.str(), err.str()};
    }

    // An interactive session reading the text through a pipe, as from a terminal.
    Outcome session(const std::string& text, Driver::WallClock clock) {
        // The whole text is written and the write end closed before the driver reads, so the
        // driver meets end of input right after the last line and the session ends there.
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        EXPECT_EQ(::write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
        ::close(fds[1]);
        std::ostringstream out, err;
        // The driver reads wall time from clock; the interactive test moves that clock forward
        // between lines.
        int status = driver.runInteractive(fds[0], out, err, std::move(clock));
        ::close(fds[0]);
        return {status, out.str(), err.str()};
    }

    Driver driver;
};

TEST(DriverTokenizeTest, SplitsWordsWithQuotesAndComments) {
    // Quotes join with the text beside them into one word. Inside quotes a backslash escapes a
    // quote or a backslash; outside quotes it stays literal. An unquoted # ends the line even in
    // mid-word, and a trailing carriage return is dropped.
    struct Case {
        const char* line;
        std::vector<std::string> words;
    } cases[] = {
        {"echo a b", {"echo", "a", "b"}},
        {"  echo \t  \"a  b\"   c  ", {"echo", "a  b", "c"}},
        {"store set Name \"\"", {"store", "set", "Name", ""}},
        {"pre\"fix and\"post", {"prefix andpost"}},
        {R"(echo "say \"hi\" and \\ back")", {"echo", R"(say "hi" and \ back)"}},
        {R"(echo C:\path\"x y")", {"echo", R"(C:\path\x y)"}},
        {"echo a # a comment with \"quote", {"echo", "a"}},
        {"echo a#b", {"echo", "a"}},
        {"echo \"# not a comment\"", {"echo", "# not a comment"}},
        {"# only a comment", {}},
        {"", {}},
        {"echo windows\r", {"echo", "windows"}},
    };
    for (const auto& c : cases) {
        // words starts with a stale element, which shows that tokenize replaces the contents
        // instead of appending to them.
        Driver::Arguments words{"stale"};
        // tokenize returns nothing on success and an error message otherwise, so a false result
        // means the line parsed.
        EXPECT_FALSE(Driver::tokenize(c.line, words)) << c.line;
        EXPECT_EQ(words, c.words) << c.line;
    }
    Driver::Arguments words;
    EXPECT_EQ(Driver::tokenize("echo \"open", words), "unterminated quote");
    // The last quote is escaped, so the quoted part never closes.
    EXPECT_EQ(Driver::tokenize("echo \"ends in escape\\\"", words), "unterminated quote");
}

TEST_F(DriverTest, ScriptStopsAtTheFirstErrorNamingItsLine) {
    // The wait cases show that a negative, non-finite or non-numeric duration gets the same "not a
    // number" message. The last case shows that a value too large for an integer fails the line.
    struct Case {
        const char* bad;
        const char* message;
    } cases[] = {
        {"frobnicate now", "unknown command \"frobnicate\""},
        {"echo \"open", "unterminated quote"},
        {"wait", "usage: wait SECONDS"},
        {"wait -1", "wait: \"-1\" is not a number"},
        {"wait soon", "wait: \"soon\" is not a number"},
        {"wait nan", "wait: \"nan\" is not a number"},
        {"wait inf", "wait: \"inf\" is not a number"},
        {"notify", "usage: notify NAME"},
        {"events now", "events takes no arguments"},
        {"quit now", "quit takes no arguments"},
        {"store set OnlyKey", "usage: store set KEY VALUE"},
        {"store get", "usage: store get KEY [bool]"},
        {"store get Key maybe", "store get: \"maybe\" should be \"bool\""},
        {"store remove", "usage: store remove KEY"},
        {"store drop Key", "store: unknown action \"drop\""},
        {"store set Big 99999999999999999999", "too large for an integer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bad);
        // Blank and comment lines count: the error is on line 4.
        Outcome run = script(std::string("echo before\n\n# a comment\n") + c.bad + "\necho after\n");
        EXPECT_EQ(run.status, 1);
        // Only the line before the error ran; "echo after" never does, so a script stops at its
        // first error.
        EXPECT_EQ(run.out, "before\n");
        // rfind from position 0 checks that the error starts with the file and line prefix; the
        // message only has to appear somewhere after it.
        EXPECT_EQ(run.err.rfind("test.script:4: error: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

TEST_F(DriverTest, StoreRoundTripsThroughTheStoreOperations) {
    // "store" without arguments prints the whole file, or a note when there is no file.
    Outcome run = script(R"(store
store set LockSelf true
store set FastLock false
store set Count 42
store set Code 007
store set UniversalPassword "two words"
store get LockSelf
store get FastLock
store get Count
store get Code
store get UniversalPassword
store get UniversalPassword bool
store get Missing
store get Missing bool
store remove UniversalPassword
store get UniversalPassword
store remove NeverThere
)");
    ASSERT_EQ(run.status, 0) << run.err;
    // Values that look like booleans or integers are stored typed, so 007 comes back as 7 and true
    // as 1. A missing key prints "(absent)", but 0 when read as bool, and removing a key that was
    // never there is no error.
    EXPECT_EQ(run.out, "(no preference file)\n1\n0\n42\n7\ntwo words\n1\n(absent)\n0\n(absent)\n"); // "two words" is true: it starts with t
    // The kinds of values a page would find in the file.
    auto file = platform::readDictionaryFile(corvane::kPreferencePath);
    ASSERT_TRUE(file);
    // UniversalPassword was removed, so only the four typed values are left in the file.
    EXPECT_EQ(Value(*file), Value(platform::Dictionary{{"LockSelf", true}, {"FastLock", false}, {"Count", 42}, {"Code", 7}}));

    Outcome shown = script("store\n");
    // The listing sorts its keys and prints booleans as 0 and 1.
    EXPECT_EQ(shown.out, "{\n    Code = 7;\n    Count = 42;\n    FastLock = 0;\n    LockSelf = 1;\n}\n");
}

TEST_F(DriverTest, StoreShowsADamagedFileAndLeavesIt) {
    device.writeHostFile(corvane::kPreferencePath, "damaged");
    Outcome run = script("store\nstore get LockSelf bool\n");
    ASSERT_EQ(run.status, 0) << run.err;
    // A damaged file reads as absent for get, and reading it does not rewrite it.
    EXPECT_EQ(run.out, "(unreadable preference file)\n0\n");
    EXPECT_EQ(device.readHostFile(corvane::kPreferencePath), "damaged");
}

// A write that does not happen is an error that ends the script with status 1:
// a damaged file (never replaced), and a kept value that no form of the file
// can carry together with the new one.
TEST_F(DriverTest, StoreWritesThatDoNotHappenEndTheScript) {
    const std::string unwritable =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
        "\t<key>Odd</key>\n\t<real>twelve</real>\n</dict>\n</plist>\n";
    const struct {
        const char* name;
        std::string file;
        const char* line;
        const char* message;
    } cases[] = {
        {"damaged, set", "damaged", "store set LockSelf true", "store set: LockSelf was not saved"},
        {"damaged, remove", "damaged", "store remove LockSelf", "store remove: LockSelf was not removed"},
        // A real that is no number is kept as text only XML carries; U+FFFF only
        // the binary form carries.
        {"no form carries both", unwritable, "store set Name \"\xEF\xBF\xBF\"", "store set: Name was not saved"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        device.writeHostFile(corvane::kPreferencePath, c.file);
        Outcome run = script(std::string(c.line) + "\necho after\n");
        EXPECT_EQ(run.status, 1);
        // out is empty because "echo after" never runs once the write fails.
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // After the failed write the file still has exactly its old bytes.
        EXPECT_EQ(device.readHostFile(corvane::kPreferencePath), c.file);
    }
}

TEST_F(DriverTest, NotifyDeliversBeforeTheNextLineAndEventsListsEveryPost) {
    std::ostringstream out, err;
    // The address of owner only serves as the observer token that is removed at the end.
    int owner;
    // Names no companion of the device answers, so that only the script posts.
    platform::DarwinNotifyCenter::shared().addObserver(&owner, "test.ping", [&] { out << "delivered\n"; });
    notify_post("test.system"); // posted by the system, not the script

    std::istringstream in("notify test.ping\necho next\nnotify \"test.with space\"\nevents\n");
    ASSERT_EQ(driver.runScript(in, "test.script", out, err), 0) << err.str();
    // "delivered" comes before "next", so the post reached its observer before the following line
    // ran. events lists every post in order, starting with the one made by the system.
    EXPECT_EQ(out.str(), "delivered\nnext\nnotify: test.system\nnotify: test.ping\nnotify: test.with space\n");
    platform::DarwinNotifyCenter::shared().removeObserver(&owner);
}

TEST_F(DriverTest, WaitLetsSimulatedTimePass) {
    std::ostringstream out, err;
    // The timer at 1.5 falls inside the second wait, so its line comes between "one" and "two";
    // "wait 0" adds nothing, and the clock ends at exactly 1.5.
    RunLoop::main().schedule(1.5, [&] { out << "timer at " << RunLoop::main().now() << "\n"; });
    std::istringstream in("wait 1\necho one\nwait 0.5\necho two\nwait 0\n");
    ASSERT_EQ(driver.runScript(in, "test.script", out, err), 0) << err.str();
    EXPECT_EQ(out.str(), "one\ntimer at 1.5\ntwo\n");
    EXPECT_DOUBLE_EQ(RunLoop::main().now(), 1.5);
}

TEST_F(DriverTest, AScriptThatCannotBeReadIsAnError) {
    // A folder opens like a file and fails only on the first read.
    std::ifstream folder(device.root());
    std::ostringstream out, err;
    EXPECT_EQ(driver.runScript(folder, "dev", out, err), 1);
    // The status is 1, and the message names the stream by the given name with no line number.
    EXPECT_EQ(err.str().rfind("dev: error: ", 0), 0u) << err.str();
}

TEST_F(DriverTest, QuitEndsTheScriptWithSuccess) {
    Outcome run = script("echo a\nquit\necho b\nfrobnicate\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "a\n");
}

TEST_F(DriverTest, CommandGroupsAddTheirOwnCommands) {
    // The second argument is the help line. The handler returns an error message or nullopt, and
    // an exception it throws is reported as an error of its line.
    driver.addCommand("greet", "greet NAME               say hello",
                      [](const Driver::Arguments& args, std::ostream& out) -> std::optional<std::string> {
                          if (args.size() != 1) return "usage: greet NAME";
                          if (args[0] == "boom") throw std::runtime_error("exploded");
                          out << "hello " << args[0] << "\n";
                          return std::nullopt;
                      });
    // Adding a name that is already registered throws instead of replacing the command.
    EXPECT_THROW(driver.addCommand("greet", "greet", {}), std::logic_error);

    Outcome run = script("greet \"Ann Lee\"\nhelp\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind("hello Ann Lee\n", 0), 0u);
    for (const char* usage : {"echo TEXT...", "wait SECONDS", "notify NAME", "events", "quit", "store get KEY [bool]",
                              "store set KEY VALUE", "store remove KEY", "greet NAME"})
        EXPECT_NE(run.out.find(usage), std::string::npos) << usage;

    // Every description starts in one column, whatever the form's width.
    std::istringstream help(run.out.substr(run.out.find('\n') + 1));
    std::string line;
    std::size_t column = std::string::npos;
    while (std::getline(help, line)) {
        std::size_t gap = line.find("  ");
        if (gap == std::string::npos) continue;
        std::size_t at = line.find_first_not_of(' ', gap);
        if (column == std::string::npos) column = at;
        EXPECT_EQ(at, column) << line;
    }
    // Guards against passing with no line checked at all, which would happen if no line had a gap.
    EXPECT_NE(column, std::string::npos);

    // A command that throws is an error of its line, not the end of the driver.
    Outcome thrown = script("echo x\ngreet boom\n");
    EXPECT_EQ(thrown.status, 1);
    EXPECT_EQ(thrown.err, "test.script:2: error: greet: exploded\n");
}

TEST_F(DriverTest, InteractiveSessionGoesOnAfterErrorsAndFollowsTheWallClock) {
    double wall = 100;
    // tick stands for a person pausing at the terminal; the driver is expected to let simulated
    // time follow the wall clock between lines.
    driver.addCommand("tick", "tick SECONDS", [&wall](const Driver::Arguments& args, std::ostream&) -> std::optional<std::string> {
        wall += std::stod(args.at(0)); // a person taking their time before the next line
        return std::nullopt;
    });
    std::vector<double> fired;
    RunLoop::main().schedule(2, [&] { fired.push_back(RunLoop::main().now()); });

    // bogus and the bare "store get" each print an error and the session goes on. tick 3 lets
    // three wall seconds pass and wait 1 one more, crossing the timer at 2.
    Outcome run = session("echo one\nbogus\nstore get\ntick 3\necho two\nwait 1\necho \"three\"", [&wall] { return wall; });
    EXPECT_EQ(run.status, 1) << "commands piped in that failed end as a failed script does";
    EXPECT_EQ(run.out, "one\ntwo\nthree\n"); // no prompt: the input is no terminal; the last line needs no newline
    EXPECT_EQ(run.err, "error: unknown command \"bogus\" (\"help\" lists the commands)\nerror: usage: store get KEY [bool]\n");
    EXPECT_EQ(fired, std::vector<double>{2});
    EXPECT_DOUBLE_EQ(RunLoop::main().now(), 4); // three seconds of wall clock, one of "wait"

    // A second session on the same driver, where quit stops it with status 0 before the echo.
    Outcome quit = session("quit\necho never\n", [&wall] { return wall; });
    EXPECT_EQ(quit.out, "");
    EXPECT_EQ(quit.status, 0);
}

TEST_F(DriverTest, ByteOrderMarkStartingAScriptIsSkipped) {
    // The mark is skipped only as the very first bytes of the script; inside a later line it is
    // echoed as text, and piped input skips it the same way.
    Outcome run = script("\xEF\xBB\xBF" "echo first\necho \xEF\xBB\xBF" "kept\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "first\n\xEF\xBB\xBF" "kept\n") << "only the mark at the very start is skipped";
    Outcome piped = session("\xEF\xBB\xBF" "echo first\n", [] { return 0.0; });
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out, "first\n");
}
