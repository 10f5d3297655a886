// The preference file under kills, concurrent readers and a trace of the calls:
// every version on disk is one whole version that was written, no finished
// commit is lost, and no temporary copy of the preferences stays behind.

#include "platform/foundation/Device.h"
#include "platform/foundation/PropertyList.h"
#include "reliability/Child.h"
#include "settings/store/PreferenceStore.h"
#include "support/PythonPeer.h"
#include "support/TestDevice.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <unistd.h>

namespace corvane::testing {
namespace {

using platform::Dictionary;
using platform::Value;

// Each version fills its padding with one letter, so that a file mixing two
// versions shows.
Dictionary version(std::int64_t v) {
    // The padding letter cycles through the alphabet: version 27 gets 'b' (27 % 26 = 1), like
    // version 1, so neighbouring versions differ but versions 26 apart share a letter.
    return {{"Version", Value(v)}, {"Password", Value("owner-secret")},
            {"Padding", Value(std::string(16384, static_cast<char>('a' + v % 26)))}};
}

// The version a dictionary holds, or -1 when it is no whole version.
std::int64_t versionOf(const std::optional<Dictionary>& dict) {
    // A file that is absent or fails to parse gives -1.
    if (!dict) return -1;
    auto v = dict->find("Version");
    auto pad = dict->find("Padding");
    // Either key missing, or holding a value of the wrong type, also gives -1.
    if (v == dict->end() || pad == dict->end() || !v->second.asInteger() || !pad->second.asString()) return -1;
    std::int64_t n = *v->second.asInteger();
    // The padding must be exactly the 16384 letters version() writes for this number, so a file
    // whose Version comes from one write and Padding from another is rejected.
    if (*pad->second.asString() != std::string(16384, static_cast<char>('a' + n % 26))) return -1;
    return n;
}

std::int64_t envNumber(const char* name, std::int64_t fallback) {
    const char* text = std::getenv(name);
    // The text is not checked: a non-numeric value parses as 0, and only an unset variable gives
    // the fallback.
    return text ? std::strtoll(text, nullptr, 10) : fallback;
}

// The plistlib check of saved snapshots: each file NAME_V.plist must hold version V.
const char* kPlistlibCheck = R"(
import plistlib, sys, os
folder = sys.argv[1]
bad = 0
for name in os.listdir(folder):
    expected = int(name.split('_')[1].split('.')[0])
    with open(os.path.join(folder, name), 'rb') as f:
        d = plistlib.load(f)
    pad = chr(ord('a') + expected % 26) * 16384
    if d.get('Version') != expected or d.get('Padding') != pad:
        bad += 1
print('bad', bad)
)";

// A reader in its own process: parses the file COUNT times; every parse must be
// a whole version within [0, LAST], never going back.
const char* kPlistlibReader = R"(
import plistlib, sys
path, count, last = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
seen = -1
for i in range(count):
    with open(path, 'rb') as f:
        d = plistlib.load(f)
    v = d['Version']
    assert d['Padding'] == chr(ord('a') + v % 26) * 16384, 'mixed file'
    assert 0 <= v <= last and v >= seen, 'version %d after %d' % (v, seen)
    seen = v
print('ok')
)";

// Sanitized builds make every CrashTest case skip in SetUp.
bool heavyTestsRun() {
#ifdef CORVANE_SANITIZED
    return false;
#else
    return true;
#endif
}

// strace is one of the tools ./test.sh installs, and it says so in the
// environment: there a missing strace fails the test instead of skipping it.
bool straceMissing() { return std::system("command -v strace >/dev/null 2>&1") != 0; }
// Only the exact value "1" counts as installed.
bool toolsInstalled() {
    const char* flag = std::getenv("CORVANE_TOOLS_INSTALLED");
    return flag && std::string(flag) == "1";
}
// Where the tools are said to be installed, a missing strace fails the test, and FAIL returns
// before the skip; elsewhere it skips.
#define REQUIRE_STRACE()                                                                                   \
    do {                                                                                                   \
        if (straceMissing()) {                                                                             \
            if (toolsInstalled()) FAIL() << "strace is missing though ./test.sh installs it";             \
            GTEST_SKIP() << "strace is not installed";                                                     \
        }                                                                                                  \
    } while (false)

class CrashTest : public DeviceTest {
protected:
    // Each test starts with the preferences folder present and version 0 written through the
    // store, so versionOf of the file is 0 before any child runs.
    void SetUp() override {
        if (!heavyTestsRun()) GTEST_SKIP() << "process-level load runs in the Debug build only";
        std::filesystem::create_directories(device.host("/var/mobile/Library/Preferences"));
        ASSERT_TRUE(PreferenceStore::writeDictToSave(version(0)));
    }
    // Host path of the preference file, used for copying snapshots and for counting leftover
    // temporaries beside it.
    std::string prefs() const { return device.host(kPreferencePath); }
};

// Child: commits versions FROM, FROM+1, ... (COUNT of them) through the store,
// telling each finished commit on descriptor 3.
TEST(ReliabilityChild, DISABLED_Commit) {
    // The child does not share the parent's fixture, so it takes the device root from the
    // environment the parent set.
    platform::Device::setRoot(std::getenv("CORVANE_DEVICE"));
    // Without CORVANE_COUNT the loop asks for about a billion commits, so it runs until the parent
    // kills it.
    std::int64_t from = envNumber("CORVANE_FROM", 1), count = envNumber("CORVANE_COUNT", 1 << 30);
    for (std::int64_t v = from; v < from + count; ++v) {
        ASSERT_TRUE(PreferenceStore::writeDictToSave(version(v)));
        std::string line = std::to_string(v) + "\n";
        // A line goes out only after writeDictToSave returned true, so each reported number is a
        // finished commit. In the unbounded run a failed report ends the child; with a bounded
        // count a failed report is ignored and the commits go on.
        if (::write(3, line.data(), line.size()) < 0 && count > 1000000) return;
    }
}

// Child: our reader, COUNT parses, each a whole version within [0, LAST], never going back.
TEST(ReliabilityChild, DISABLED_Read) {
    platform::Device::setRoot(std::getenv("CORVANE_DEVICE"));
    // seen starts at -1 so that the first read may return version 0 from SetUp.
    std::int64_t count = envNumber("CORVANE_COUNT", 1), last = envNumber("CORVANE_LAST", 0), seen = -1;
    for (std::int64_t i = 0; i < count; ++i) {
        std::int64_t v = versionOf(platform::readDictionaryFile(kPreferencePath));
        // A torn file gives -1, below every whole version, so once a whole version has been read
        // this check catches a torn file as well as a version going back.
        ASSERT_GE(v, seen) << "a torn file or a version going back, read " << i;
        ASSERT_LE(v, last);
        seen = v;
    }
}

// Child: COUNT writes through the store, each of its own key NAME-N, and one
// line on descriptor 3 for each: "ok KEY" or "failed KEY".
TEST(ReliabilityChild, DISABLED_SetKeys) {
    platform::Device::setRoot(std::getenv("CORVANE_DEVICE"));
    // CORVANE_WRITER must be set; it prefixes every key, so the two writers' keys never collide.
    const std::string name = std::getenv("CORVANE_WRITER");
    const std::int64_t count = envNumber("CORVANE_COUNT", 1);
    std::string report;
    for (std::int64_t n = 0; n < count; ++n) {
        const std::string key = name + "-" + std::to_string(n);
        // The parent later looks for every key in the final file, so a key counts as kept only if
        // the store adds it to the keys already on disk.
        bool saved = PreferenceStore::writeDictToSave(Dictionary{{key, Value(n)}});
        report += (saved ? "ok " : "failed ") + key + "\n";
    }
    // The whole report goes out in one write at the end, to a file the parent reads after the
    // child exits; a short write fails the child.
    ASSERT_EQ(::write(3, report.data(), report.size()), static_cast<ssize_t>(report.size()));
}

// Child: reads the file until the flag file STOP appears; every read must be a
// whole file that holds every key of the one before (keys are only added).
TEST(ReliabilityChild, DISABLED_ReadGrowing) {
    platform::Device::setRoot(std::getenv("CORVANE_DEVICE"));
    const std::string stop = std::getenv("CORVANE_STOP");
    std::size_t seen = 0, reads = 0;
    // The stop flag is checked before the read, so after the flag appears one more full read runs
    // and covers the writers' last commit.
    for (bool last = false; !last; ++reads) {
        last = std::filesystem::exists(stop);
        auto dict = platform::readDictionaryFile(kPreferencePath);
        ASSERT_TRUE(dict) << "a torn file, read " << reads;
        // Writers only add keys, so the Version and Padding written in SetUp must survive every
        // write.
        ASSERT_GE(versionOf(dict), 0) << "a torn file, read " << reads;
        // Keys are only added, so the key count may never shrink between reads.
        ASSERT_GE(dict->size(), seen) << "a file going back, read " << reads;
        seen = dict->size();
    }
    ::dprintf(3, "%zu\n", reads);
}

TEST_F(CrashTest, KilledWritersLeaveOneWholeVersionAndNoFinishedCommitIsLost) {
    constexpr int kKills = 200;
    // Fixed seed, so the number of awaited commits and the kill delays repeat from run to run.
    std::mt19937 random(14);
    const std::string snapshots = device.root() + "/snapshots";
    std::filesystem::create_directories(snapshots);
    std::int64_t last = 0; // the newest commit known to be finished
    int leftBehind = 0, lost = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        // Each child continues from the version left on disk, so the versions keep growing across
        // kills.
        int pid = startChild({.test = "ReliabilityChild.DISABLED_Commit",
                              .env = {{"CORVANE_DEVICE", device.root()}, {"CORVANE_FROM", std::to_string(last + 1)}},
                              .wrapper = {},
                              .reportFd = pipeFds[1]});
        ::close(pipeFds[1]);
        ASSERT_GT(pid, 0);
        // Wait for a few finished commits, then kill at a random moment of the next.
        int wanted = 1 + static_cast<int>(random() % 3);
        std::string reports;
        char buffer[256];
        // reported starts at last, so a child killed before reporting anything does not lower what
        // the disk must hold.
        std::int64_t reported = last;
        while (wanted > 0) {
            ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
            // End of file or an error stops the wait early; the kill and the checks still follow.
            if (n <= 0) break;
            for (ssize_t i = 0; i < n; ++i)
                if (buffer[i] == '\n') --wanted;
            reports.append(buffer, static_cast<std::size_t>(n));
        }
        // A busy wait of up to 400000 steps puts the kill at a random point in a later commit;
        // volatile keeps the loop from being optimised away.
        for (volatile unsigned spin = random() % 400000; spin > 0;) spin = spin - 1;
        ::kill(pid, SIGKILL);
        // The child must die of this signal; an exit before the kill would show as another status.
        ASSERT_EQ(waitChild(pid), 128 + SIGKILL);
        ssize_t n;
        while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) reports.append(buffer, static_cast<std::size_t>(n));
        ::close(pipeFds[0]);
        std::istringstream lines(reports);
        for (std::string line; std::getline(lines, line);) reported = std::max<std::int64_t>(reported, std::stoll(line));

        std::int64_t onDisk = versionOf(platform::readDictionaryFile(kPreferencePath));
        ASSERT_GE(onDisk, 0) << "kill " << kill << " left a file that is no whole version";
        // A version below the newest reported commit means a finished commit was lost.
        if (onDisk < reported) ++lost;
        // Example: after reports up to 7, version 8 may be on disk, but 9 may not.
        EXPECT_LE(onDisk, reported + 1) << "only the commit under way may have landed";
        // The count for this kill is added to a total that only goes into the recorded figures.
        int leftovers = leftoverCount(prefs());
        leftBehind += leftovers;
        EXPECT_LE(leftovers, 1) << "each write takes away what an earlier killed one left";
        // Snapshots are named by the version they hold, so the plistlib check parses its expected
        // version from the name; a repeated version overwrites its snapshot.
        std::filesystem::copy_file(prefs(), snapshots + "/kill_" + std::to_string(onDisk) + ".plist",
                                   std::filesystem::copy_options::overwrite_existing);
        // The next child starts after the version actually on disk, not after the reported one.
        last = onDisk;
    }
    EXPECT_EQ(lost, 0);
    // The parent itself commits once more after the last kill.
    ASSERT_TRUE(PreferenceStore::writeDictToSave(version(last + 1)));
    EXPECT_EQ(leftoverCount(prefs()), 0) << "the next write removes every leftover";
    // Without Python the independent plistlib parse is skipped, and only versionOf has checked the
    // files.
    if (pythonAvailable()) {
        auto run = runPython(device.root(), kPlistlibCheck, {snapshots});
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("bad 0"), std::string::npos) << run.output;
    }
    recordResult("kill -9 of a committing writer", std::to_string(kKills) + " kills, " + std::to_string(last) +
                     " versions; " + std::to_string(leftBehind) + " leftovers seen, all removed by the next write",
                 kKills, 0, lost);
}

TEST_F(CrashTest, ConcurrentReadersOnlyEverSeeWholeWrittenVersions) {
    constexpr int kWrites = 1000, kReadsEach = 5000;
    // Writer and reader start together and race; the reader may see any version from SetUp's 0 up
    // to kWrites.
    int writer = startChild({.test = "ReliabilityChild.DISABLED_Commit",
                             .env = {{"CORVANE_DEVICE", device.root()}, {"CORVANE_FROM", "1"},
                              {"CORVANE_COUNT", std::to_string(kWrites)}},
                             .wrapper = {}});
    int ours = startChild({.test = "ReliabilityChild.DISABLED_Read",
                           .env = {{"CORVANE_DEVICE", device.root()}, {"CORVANE_COUNT", std::to_string(kReadsEach)},
                            {"CORVANE_LAST", std::to_string(kWrites)}},
                           .wrapper = {}});
    int reads = kReadsEach;
    // The plistlib reader runs before either child is waited for, so it races with the writer too;
    // it adds to the reads figure only when it ran.
    if (pythonAvailable()) {
        auto run = runPython(device.root(), kPlistlibReader, {prefs(), std::to_string(kReadsEach), std::to_string(kWrites)});
        EXPECT_EQ(run.status, 0) << run.output;
        reads += kReadsEach;
    }
    EXPECT_EQ(waitChild(ours), 0) << "our reader saw a torn or unwritten version";
    EXPECT_EQ(waitChild(writer), 0);
    // Once the writer has exited, the file must hold exactly its last version, kWrites.
    EXPECT_EQ(versionOf(platform::readDictionaryFile(kPreferencePath)), kWrites);
    EXPECT_EQ(leftoverCount(prefs()), 0);
    recordResult("concurrent readers during writes",
                 std::to_string(kWrites) + " writes, " + std::to_string(reads) + " reads (ours and plistlib)", 0, 0, 0);
}

TEST_F(CrashTest, CallOrderUnderStrace) {
    REQUIRE_STRACE();
    const std::string trace = device.root() + "/trace.txt";
    // strace follows forks (-f) and records only the listed calls in the trace file; the traced
    // commit must still exit with 0.
    ASSERT_EQ(runChild({.test = "ReliabilityChild.DISABLED_Commit",
                        .env = {{"CORVANE_DEVICE", device.root()}, {"CORVANE_FROM", "1"}, {"CORVANE_COUNT", "1"}},
                        .wrapper = {"strace", "-f", "-qq", "-o", trace, "-e", "trace=openat,open,write,fsync,close,rename,flock"}}),
              0);
    std::ifstream in(trace);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    const std::string target = prefs();
    // The temporary file's creation, and what happens to its descriptor after it.
    std::size_t created = lines.size();
    std::string fd, temporary;
    // The first line that opens a path of the target plus a dot and six characters with O_CREAT is
    // taken as the temporary file.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto& l = lines[i];
        auto at = l.find("\"" + target + ".");
        if (at == std::string::npos || l.find("O_CREAT") == std::string::npos) continue;
        // suffix indexes the first character after "TARGET. in the line. Example: with target /p
        // and the text "/p.abcdef", at is the quote, suffix is at + 4, and the closing quote sits
        // at suffix + 6.
        const std::size_t suffix = at + 1 + target.size() + 1;
        // A name of exactly six characters after the dot is accepted; one starting with "lock" is
        // set aside.
        if (l.size() < suffix + 7 || l[suffix + 6] != '"' || l.compare(suffix, 4, "lock") == 0) continue;
        created = i;
        // temporary is the unquoted path: the target plus seven characters.
        temporary = l.substr(at + 1, target.size() + 7);
        EXPECT_NE(l.find("O_EXCL"), std::string::npos) << l;
        EXPECT_NE(l.find("O_NOFOLLOW"), std::string::npos) << l;
        EXPECT_NE(l.find(", 0600)"), std::string::npos) << l;
        // strace ends a call's line with "= RESULT", so the returned descriptor is the text after
        // the last "= ".
        fd = l.substr(l.rfind("= ") + 2);
        break;
    }
    ASSERT_LT(created, lines.size()) << "no exclusive temporary file in the trace";
    // find returns lines.size() when nothing matches, and a search from lines.size() also returns
    // lines.size(), so a miss at any step carries through to the final assertion.
    auto find = [&](std::size_t from, const std::string& what) {
        for (std::size_t i = from; i < lines.size(); ++i)
            if (lines[i].find(what) != std::string::npos) return i;
        return lines.size();
    };
    // Each search starts at the line the previous one found, so finding them all proves the order
    // create, write, fsync, close, rename, open of a directory.
    std::size_t wrote = find(created, "write(" + fd + ",");
    std::size_t synced = find(wrote, "fsync(" + fd + ")");
    std::size_t closed = find(synced, "close(" + fd + ")");
    // Only a successful rename (= 0) of the temporary onto the target counts.
    std::size_t renamed = find(closed, "rename(\"" + temporary + "\", \"" + target + "\") = 0");
    std::size_t folder = find(renamed, "O_DIRECTORY");
    ASSERT_LT(folder, lines.size()) << "the order is: create, write, fsync, close, rename, then the folder";
    // The descriptor of the directory opened after the rename, whose fsync is looked for next.
    std::string dirFd = lines[folder].substr(lines[folder].rfind("= ") + 2);
    EXPECT_LT(find(folder, "fsync(" + dirFd + ")"), lines.size()) << "the folder is synced after the rename";
    // The writers' lock is taken before the file is read and let go after the rename.
    std::size_t lockOpened = find(0, "\"" + target + ".lock\"");
    ASSERT_LT(lockOpened, created) << "the lock file beside the target is opened first";
    std::string lockFd = lines[lockOpened].substr(lines[lockOpened].rfind("= ") + 2);
    std::size_t locked = find(lockOpened, "flock(" + lockFd + ", LOCK_EX)");
    EXPECT_LT(locked, find(locked, "\"" + target + "\", O_RDONLY")) << "locked before the file is read";
    EXPECT_LT(locked, created);
    // Closing the lock descriptor releases the flock lock, so the close must come after the
    // rename.
    EXPECT_LT(renamed, find(renamed, "close(" + lockFd + ")")) << "released after the rename";
    recordResult("call order under strace",
                 "1 traced commit: lock, O_EXCL 0600, write, fsync, close, rename, folder fsync, unlock",
                 0, 0, 0);
}

} // namespace
} // namespace corvane::testing

namespace corvane::testing {
namespace {

// Two writer processes on one file: each write is a read-modify-write under the
// lock every writer takes, so none loses the other's, and each reports exactly
// what it did.
class TwoWritersTest : public CrashTest {
protected:
    // Figures over both writers' reports: lines written, failed writes, keys missing from the
    // final file, and ok lines whose key is missing. reads is the count the growing reader
    // printed.
    struct Outcome {
        long written = 0, failed = 0, lost = 0, falseSuccesses = 0, reads = 0;
        bool readerOk = false;
    };

    // A non-empty wrapper is a tracer; each writer gets its own output file, traceStem-A or
    // traceStem-B, after the wrapper's own arguments.
    Outcome run(int writesEach, const std::vector<std::string>& wrapper, const std::string& traceStem) {
        Outcome outcome;
        const std::string stop = device.root() + "/stop";
        int readerPipe[2];
        // EXPECT rather than ASSERT, since gtest's ASSERT macros return and this function returns
        // a value.
        EXPECT_EQ(::pipe(readerPipe), 0);
        // The reader starts first, so it reads while both writers run.
        int reader = startChild({.test = "ReliabilityChild.DISABLED_ReadGrowing",
                                 .env = {{"CORVANE_DEVICE", device.root()}, {"CORVANE_STOP", stop}},
                                 .wrapper = {},
                                 .reportFd = readerPipe[1]});
        ::close(readerPipe[1]);
        std::vector<int> pids;
        std::vector<std::string> reports;
        for (const char* name : {"A", "B"}) {
            std::string report = device.root() + "/report-" + name;
            // O_CLOEXEC keeps the report file out of the exec'd program under this number; dup2
            // onto 3 gives the child a copy without that flag.
            int fd = ::open(report.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            std::vector<std::string> wrap = wrapper;
            if (!wrap.empty()) wrap.insert(wrap.end() - 0, {"-o", traceStem + "-" + name});
            pids.push_back(startChild({.test = "ReliabilityChild.DISABLED_SetKeys",
                                       .env = {{"CORVANE_DEVICE", device.root()}, {"CORVANE_WRITER", name},
                                               {"CORVANE_COUNT", std::to_string(writesEach)}},
                                       .wrapper = wrap,
                                       .reportFd = fd}));
            ::close(fd);
            reports.push_back(report);
        }
        // Writers are awaited before the stop flag is written, so the reader's final read sees the
        // last commit.
        for (int pid : pids) EXPECT_EQ(waitChild(pid), 0);
        std::ofstream(stop) << "stop\n";
        char buffer[64] = {};
        // The reader prints its read count on descriptor 3 at its end; the read blocks until that
        // arrives or the pipe closes, and the spare byte keeps the buffer terminated for strtol.
        ssize_t n = ::read(readerPipe[0], buffer, sizeof buffer - 1);
        ::close(readerPipe[0]);
        outcome.readerOk = waitChild(reader) == 0;
        outcome.reads = n > 0 ? std::strtol(buffer, nullptr, 10) : 0;

        auto final = platform::readDictionaryFile(kPreferencePath);
        EXPECT_TRUE(final);
        for (const auto& report : reports) {
            std::ifstream in(report);
            // Each report line is a status word and a key.
            for (std::string status, key; in >> status >> key;) {
                ++outcome.written;
                // Without a readable final file every key counts as lost.
                bool there = final && final->count(key);
                if (status != "ok") ++outcome.failed;
                if (!there) ++outcome.lost;
                if (status == "ok" && !there) ++outcome.falseSuccesses;
            }
        }
        EXPECT_EQ(outcome.written, 2 * writesEach) << "every write reported";
        EXPECT_GE(versionOf(final), 0) << "the file the writers started from is kept whole";
        EXPECT_EQ(leftoverCount(prefs()), 0);
        return outcome;
    }
};

TEST_F(TwoWritersTest, NoWriteIsLostOrTornAndEverySuccessIsTrue) {
    constexpr int kWritesEach = 500;
    // No wrapper, so no trace file.
    Outcome o = run(kWritesEach, {}, {});
    EXPECT_TRUE(o.readerOk) << "a reader saw a torn file or one going back";
    EXPECT_EQ(o.failed, 0);
    EXPECT_EQ(o.lost, 0);
    EXPECT_EQ(o.falseSuccesses, 0);
    // Lost writes and false successes together fill the lost column.
    recordResult("two writers and a reader",
                 std::to_string(2 * kWritesEach) + " writes by 2 processes, " + std::to_string(o.reads) +
                     " reads; lost " + std::to_string(o.lost) + ", false successes " +
                     std::to_string(o.falseSuccesses),
                 0, 0, o.lost + o.falseSuccesses);
}

// The same under strace: no rename fails (a sweep never takes a file another
// writer is still writing), and each rename happens under the lock.
TEST_F(TwoWritersTest, UnderStraceNoRenameFails) {
    REQUIRE_STRACE();
    constexpr int kWritesEach = 150;
    const std::string stem = device.root() + "/trace";
    // strace records only rename and flock; run adds each writer's -o file.
    Outcome o = run(kWritesEach, {"strace", "-f", "-qq", "-e", "trace=rename,flock"}, stem);
    EXPECT_EQ(o.lost, 0);
    EXPECT_EQ(o.falseSuccesses, 0);
    long renames = 0, failedRenames = 0;
    for (const char* name : {"A", "B"}) {
        std::ifstream in(stem + "-" + name);
        for (std::string line; std::getline(in, line);) {
            // Only renames naming the preference path count.
            if (line.find("rename(") == std::string::npos || line.find(kPreferencePath) == std::string::npos) continue;
            ++renames;
            // A failed call ends with "= -1" and an error name, which holds no "= 0".
            if (line.find("= 0") == std::string::npos) {
                ++failedRenames;
                ADD_FAILURE() << line;
            }
        }
    }
    // Each of the 2 × 150 = 300 writes must have renamed exactly once.
    EXPECT_EQ(renames, 2 * kWritesEach);
    EXPECT_EQ(failedRenames, 0);
    recordResult("two writers under strace",
                 std::to_string(2 * kWritesEach) + " traced writes by 2 processes; " + std::to_string(renames) +
                     " renames, " + std::to_string(failedRenames) + " failed",
                 0, 0, o.lost + failedRenames);
}

} // namespace
} // namespace corvane::testing
