// The device side of the web page: a person's actions run as driver lines, the
// clock follows a wall clock in whole milliseconds, the recording is a script
// with the waits between the actions, and the panels hide secrets unless asked.

#include "sim/web/WebSession.h"

#include "support/SimScripts.h"
#include "support/TestDevice.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

class WebSessionTest : public corvane::testing::DeviceTest {
protected:
    // The session reads this value only through the lambda given in SetUp; changing it alone moves
    // nothing until followWallClock is called, which is why tests advance time only through pass.
    double wall = 1000;
    std::unique_ptr<sim::Driver> driver;
    std::unique_ptr<sim::WebSession> session;

    void SetUp() override {
        sim::SimDeviceOptions options;
        options.folder = device.root();
        driver = std::make_unique<sim::Driver>(options);
        // The lambda captures this, so the session must not outlive the fixture; members are
        // destroyed in reverse order, so session goes before the driver it holds a reference to.
        session = std::make_unique<sim::WebSession>(*driver, [this] { return wall; });
    }
    // Time passes on the wall clock and the session follows it.
    void pass(double seconds) {
        wall += seconds;
        session->followWallClock();
    }
};

TEST_F(WebSessionTest, TheRecordingIsTheScriptOfWhatWasDoneWithItsWaits) {
    // These 5 seconds pass before recording starts, so the expected script below has no wait for
    // them.
    pass(5); // before the recording: not in the script
    session->setRecording(true);
    pass(0.25);
    EXPECT_TRUE(session->run("open").ok);
    // The clock follows in whole milliseconds: 2.0004 is recorded as wait 2, and the 0.0004 left
    // over is added to the later 0.0996, giving wait 0.1.
    pass(2.0004); // the provider's stages, the sub-millisecond rest stays owed
    // A one-word target is written back without quotes (tap Setup), while a text with a space
    // keeps them ("blue sky").
    EXPECT_TRUE(session->run("tap \"Setup\"").ok);
    // No time passes between these lines, so dropping them from the script leaves the waits around
    // them as they are.
    EXPECT_FALSE(session->run("tap \"Nothing\"").ok) << "a failing action is not recorded";
    EXPECT_FALSE(session->run("shot /tmp/x.png").ok) << "nor one the page may not take";
    pass(0.5);
    EXPECT_TRUE(session->run("fill 1 \"blue sky\"").ok);
    pass(0.0996);
    EXPECT_EQ(session->script(),
              "# Recorded on the simulated device's web page; ./run.sh --script FILE plays it back.\n"
              "# Note: the recording holds the text typed, passwords included, in clear\n"
              "wait 0.25\nopen\nwait 2\ntap Setup\nwait 0.5\nfill 1 \"blue sky\"\nwait 0.1\n");

    // Stopping and starting again clears the script; since actions already ran on the device, the
    // new header carries the warning that an empty device may fail the first steps.
    session->setRecording(false);
    session->setRecording(true);
    EXPECT_EQ(session->script(), "# Recorded on the simulated device's web page; ./run.sh --script FILE plays it back.\n"
                                 "# Note: recording started on a device that was already in use; played back on an "
                                 "empty device, its first steps may fail (reset the device, then record)\n")
        << "a new recording starts empty, and says the device was in use";
}

TEST_F(WebSessionTest, PlayedBackTheRecordingReachesTheSameScreen) {
    session->setRecording(true);
    struct Step {
        double after;
        const char* line;
    };
    // These are the steps of kFirstSetupScript without the final Dismiss, each run after its wait.
    for (const Step& step : {Step{0.3, "open"}, Step{2.0, "tap \"Setup\""}, Step{0.7, "fill 1 \"blue\""},
                             Step{0.3, "fill 2 \"1234\""}, Step{0.3, "fill 3 \"1234\""}, Step{0.3, "tap \"Save\""}}) {
        pass(step.after);
        ASSERT_TRUE(session->run(step.line).ok) << step.line;
    }
    pass(0.4);
    // The live screen is captured before the script is read, so both describe the same moment.
    auto live = session->state(false)["screen"];
    std::string script = session->script();

    // The driver program plays it from an empty device of its own, in a process of its own.
    std::string folder = device.root() + "/replay", file = device.root() + "/recorded.txt";
    // A trailing screen line makes the replay print its screen last, so only the tail of its
    // output is compared.
    std::ofstream(file) << script << "screen\n";
    // The replay gets a fresh device folder of its own, and its error output is discarded.
    std::string command = std::string(CORVANE_DEVICE_PROGRAM) + " --device '" + folder + "' --script '" + file + "' 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    std::string printed;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) printed.append(buffer, n);
    // A nonzero close status fails the test and shows everything the replay printed.
    ASSERT_EQ(::pclose(pipe), 0) << printed;
    std::string expected;
    for (const auto& line : live) expected += line.get<std::string>() + "\n";
    ASSERT_GE(printed.size(), expected.size());
    EXPECT_EQ(printed.substr(printed.size() - expected.size()), expected);
}

TEST_F(WebSessionTest, MalformedAndRefusedLinesAreToldApart) {
    using Kind = sim::WebSession::Outcome::Kind;
    struct Case {
        const char* line;
        Kind kind;
    };
    // Malformed covers lines that cannot be parsed (empty, an unclosed quote, an embedded
    // newline); Refused covers valid lines the page may not run; Failed covers allowed lines that
    // do not succeed.
    for (const Case& c : {Case{"", Kind::Malformed}, Case{"tap \"open", Kind::Malformed}, Case{"open\nquit", Kind::Malformed},
                          Case{"quit", Kind::Refused}, Case{"store set LockSelf true", Kind::Refused},
                          Case{"shot /tmp/x.png", Kind::Refused}, Case{"tap 5000 5", Kind::Failed},
                          Case{"app Nowhere", Kind::Failed}, Case{"app Photos", Kind::Done}}) {
        SCOPED_TRACE(c.line);
        auto outcome = session->run(c.line);
        EXPECT_EQ(outcome.kind, c.kind);
        // ok holds exactly when the kind is Done, and every other kind must carry an error text.
        EXPECT_EQ(outcome.ok, c.kind == Kind::Done);
        if (!outcome.ok) {
            EXPECT_FALSE(outcome.error.empty());
        }
    }
    // Because quit was refused, the driver was never asked to stop.
    EXPECT_FALSE(driver->quitRequested());
}

TEST_F(WebSessionTest, ThePreferenceFileShowsPasswordsAsDotsUnlessAsked) {
    std::istringstream in(corvane::testing::kFirstSetupScript);
    std::ostringstream out, err;
    ASSERT_EQ(driver->runScript(in, "setup", out, err), 0) << err.str();
    std::string hidden = session->state(false)["preferences"];
    std::string shown = session->state(true)["preferences"];
    EXPECT_EQ(hidden.find("1234"), std::string::npos) << hidden;
    EXPECT_EQ(hidden.find("blue"), std::string::npos) << hidden;
    EXPECT_NE(hidden.find("\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2"), std::string::npos);
    EXPECT_NE(shown.find("1234"), std::string::npos);
    EXPECT_NE(shown.find("blue"), std::string::npos);
}

TEST_F(WebSessionTest, TheFramesAreTheFramesCommandsLinesOnlyWhenAsked) {
    std::ostringstream out;
    // The lines that frames prints here are the reference; the session's frames field must match
    // them line for line.
    ASSERT_EQ(driver->runLine("frames", out), std::nullopt);
    std::vector<std::string> lines;
    std::istringstream printed(out.str());
    for (std::string line; std::getline(printed, line);) lines.push_back(line);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(session->state(false, true)["frames"], lines);
    // Without the third argument, the frames key is left out entirely rather than sent empty.
    EXPECT_FALSE(session->state(false).contains("frames"));
}

TEST_F(WebSessionTest, TheGenerationGrowsWhenTimeChangesTheScreen) {
    ASSERT_TRUE(session->run("open").ok);
    auto before = session->generation();
    // Right after open, the loading overlay is still due, so the session reports busy.
    EXPECT_TRUE(session->isBusy()) << "the loading overlay is due";
    pass(0.6);
    EXPECT_GT(session->generation(), before);
    pass(5);
    auto settled = session->generation();
    pass(5);
    // Once the screen has settled, time alone no longer raises the generation.
    EXPECT_EQ(session->generation(), settled) << "nothing moves, nothing is sent";
}

} // namespace
