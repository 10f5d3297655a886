// Every write of a property-list file replaces the file whole: readers in other
// processes see the old or the new file, never a mix, and the owner-only mode
// survives every replace.

#include "platform/foundation/PropertyList.h"

#include "support/TestDevice.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sys/stat.h>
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
