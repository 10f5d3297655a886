// Every write of a property-list file replaces the file whole: readers in other
// processes see the old or the new file, never a mix, and the owner-only mode
// survives every replace.

#include "platform/foundation/PropertyList.h"

#include "support/TestDevice.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <fstream>
#include <sched.h>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;

namespace {

constexpr const char* kFolder = "/var/mobile/Library/Preferences";
constexpr const char* kPath = "/var/mobile/Library/Preferences/atomic.plist";

std::set<std::string> folderEntries(const std::string& hostFolder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(hostFolder)) names.insert(entry.path().filename().string());
    return names;
}

struct stat statOf(const std::string& hostPath) {
    struct stat st {};
    EXPECT_EQ(::stat(hostPath.c_str(), &st), 0) << hostPath;
    return st;
}

} // namespace

class AtomicReplaceTest : public corvane::testing::DeviceTest {};

TEST_F(AtomicReplaceTest, FileIsOwnerOnlyFromTheStartAndAfterEveryReplace) {
    // Even a process-wide umask that would leave group and others in, or a file
    // someone opened up by hand, ends as 0600 after a write.
    mode_t old = ::umask(0);
    ASSERT_TRUE(writePropertyListFile(kPath, Dictionary{{"UniversalPassword", "1234"}}));
    ::umask(old);
    EXPECT_EQ(statOf(device.host(kPath)).st_mode & 07777, 0600u);

    ASSERT_EQ(::chmod(device.host(kPath).c_str(), 0644), 0);
    ASSERT_TRUE(writePropertyListFile(kPath, Dictionary{{"UniversalPassword", "5678"}}));
    EXPECT_EQ(statOf(device.host(kPath)).st_mode & 07777, 0600u);
}

TEST_F(AtomicReplaceTest, OldFileIsReplacedNotWrittenInPlace) {
    ASSERT_TRUE(writePropertyListFile(kPath, Dictionary{{"Identifiers", Array{}}}));
    const std::string host = device.host(kPath);
    const std::string oldBytes = device.readHostFile(kPath);

    // A reader that opened the file before the write keeps reading the whole
    // old file: the new one arrives under the name by rename, as a new inode.
    int reader = ::open(host.c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);
    ino_t oldInode = statOf(host).st_ino;

    Array many;
    for (int i = 0; i < 500; ++i) many.push_back(Dictionary{{"BundleID", "com.example.app" + std::to_string(i)}});
    ASSERT_TRUE(writePropertyListFile(kPath, Dictionary{{"Identifiers", many}}));

    EXPECT_NE(statOf(host).st_ino, oldInode);
    std::string seen(oldBytes.size() + 64, '\0');
    ssize_t n = ::pread(reader, seen.data(), seen.size(), 0);
    ::close(reader);
    ASSERT_GE(n, 0);
    seen.resize(static_cast<std::size_t>(n));
    EXPECT_EQ(seen, oldBytes);

    auto now = readDictionaryFile(kPath);
    ASSERT_TRUE(now);
    EXPECT_EQ((*now)["Identifiers"], Value(many));
    EXPECT_EQ(folderEntries(device.host(kFolder)), std::set<std::string>{"atomic.plist"});
}

TEST_F(AtomicReplaceTest, FailedWriteLeavesNothingBehind) {
    // The target's name is taken by a folder, so the final rename fails: the
    // folder stays as it was and no temporary file is left beside it.
    std::filesystem::create_directories(device.host(kPath) + "/inside");
    EXPECT_FALSE(writePropertyListFile(kPath, Dictionary{{"Key", "value"}}));
    EXPECT_TRUE(std::filesystem::is_directory(device.host(kPath) + "/inside"));
    EXPECT_EQ(folderEntries(device.host(kFolder)), std::set<std::string>{"atomic.plist"});

    // A folder that does not exist is not made.
    EXPECT_FALSE(writePropertyListFile("/var/mobile/Library/Nowhere/file.plist", Dictionary{}));
    EXPECT_FALSE(std::filesystem::exists(device.host("/var/mobile/Library/Nowhere")));

    // Nothing to write is a failure too, and creates no file.
    EXPECT_FALSE(writePropertyListFile("/var/mobile/Library/Preferences/absent.plist", Value()));
    EXPECT_EQ(folderEntries(device.host(kFolder)), std::set<std::string>{"atomic.plist"});
}

TEST_F(AtomicReplaceTest, ManyWritesLeaveOneFileWithTheLastContents) {
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(writePropertyListFile(kPath, Dictionary{{"Counter", i}}));
    EXPECT_EQ(folderEntries(device.host(kFolder)), std::set<std::string>{"atomic.plist"});
    EXPECT_EQ((*readDictionaryFile(kPath))["Counter"], Value(19));
}

// A temporary file is another writer's until its lock can be had: the sweep of
// leftovers takes only those no live writer holds, for the preference file and
// for any file replaced the same way (the bundle's installed resources).
TEST_F(AtomicReplaceTest, SweepTakesOnlyLeftoversNoLiveWriterHolds) {
    ASSERT_TRUE(writePropertyListFile(kPath, Dictionary{{"Key", "old"}}));
    const std::string host = device.host(kPath);
    device.writeHostFile(std::string(kPath) + ".Dead01", "left by a killed writer");
    device.writeHostFile(std::string(kPath) + ".Live01", "being written");
    int live = ::open((host + ".Live01").c_str(), O_RDONLY);
    ASSERT_GE(live, 0);
    ASSERT_EQ(::flock(live, LOCK_EX), 0);

    EXPECT_TRUE(mergeDictionaryFile(kPath, Dictionary{{"Key", "new"}}));
    EXPECT_TRUE(writeFileAtomically(host, "plain bytes"));
    auto names = folderEntries(device.host(kFolder));
    EXPECT_FALSE(names.count("atomic.plist.Dead01")) << "a leftover nobody holds is taken away";
    EXPECT_TRUE(names.count("atomic.plist.Live01")) << "a live writer's file is left alone";

    ::close(live); // the writer is gone: its file is a leftover now
    EXPECT_TRUE(writeFileAtomically(host, "again"));
    EXPECT_FALSE(folderEntries(device.host(kFolder)).count("atomic.plist.Live01"));
}

// A merge holds the lock file beside the preference file from its read to its
// rename; a writer that holds it keeps every other merge waiting.
TEST_F(AtomicReplaceTest, MergeWaitsForTheLockEveryWriterTakes) {
    ASSERT_TRUE(mergeDictionaryFile(kPath, Dictionary{{"First", 1}}));
    auto held = std::make_unique<FileLock>(device.host(kPath));
    ASSERT_TRUE(held->held());
    int done[2];
    ASSERT_EQ(::pipe(done), 0);
    pid_t child = ::fork();
    if (child == 0) {
        held.reset(); // the parent's lock stays held: only this copy of its descriptor goes
        bool ok = mergeDictionaryFile(kPath, Dictionary{{"Second", 2}});
        char c = ok ? 'y' : 'n';
        (void)!::write(done[1], &c, 1);
        ::_exit(0);
    }
    ::close(done[1]);
    // The child is seen blocked in flock (its current system call), and has
    // changed nothing.
    const std::string syscallFile = "/proc/" + std::to_string(child) + "/syscall";
    bool blocked = false;
    for (;; ::sched_yield()) {
        std::ifstream in(syscallFile);
        if (!in) break; // no view of other processes' calls here: the outcome below still counts
        long number = -1;
        if ((in >> number) && number == SYS_flock) {
            blocked = true;
            break;
        }
    }
    if (blocked) EXPECT_EQ((*readDictionaryFile(kPath)), (Dictionary{{"First", 1}}));
    held.reset();
    char c = 0;
    EXPECT_EQ(::read(done[0], &c, 1), 1);
    EXPECT_EQ(c, 'y');
    ::close(done[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ((*readDictionaryFile(kPath)), (Dictionary{{"First", 1}, {"Second", 2}}));
}

// A link at the path is damage: not followed to be read or merged, and left as it stands.
TEST_F(AtomicReplaceTest, MergeLeavesALinkAtThePathAlone) {
    const std::string victim = device.host("/victim.plist");
    device.writeHostFile("/victim.plist", serializePropertyList(Dictionary{{"Secret", "kept"}}));
    std::filesystem::create_symlink(victim, device.host(kPath));
    EXPECT_FALSE(readDictionaryFile(kPath)) << "a link reads as a damaged file";
    EXPECT_FALSE(readDictionaryFileKey(kPath, "Secret"));
    EXPECT_FALSE(mergeDictionaryFile(kPath, Dictionary{{"Key", "value"}}));
    EXPECT_FALSE(mergeDictionaryFile(kPath, {}, {"Secret"}, MissingFile::LeaveAbsent));
    EXPECT_TRUE(std::filesystem::is_symlink(device.host(kPath)));
    EXPECT_EQ(*readDictionaryFile("/victim.plist"), (Dictionary{{"Secret", "kept"}}));
}
