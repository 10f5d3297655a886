// The simulator's installation of the bundle's files replaces each file as the
// store replaces the preference file: a temporary file another process is
// still writing is left alone, and only leftovers nobody holds are swept.

#include "sim/HostFiles.h"

#include "support/TestDevice.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <unistd.h>

namespace corvane::testing {
namespace {

namespace fs = std::filesystem;

class HostFilesTest : public DeviceTest {};

TEST_F(HostFilesTest, InstallingTheBundleSweepsOnlyLeftoversNoLiveWriterHolds) {
    device.writeHostFile("/source/CPHomeView.plist", "resource");
    const std::string target = device.host("/bundle/CPHomeView.plist");
    device.writeHostFile("/bundle/CPHomeView.plist.Dead01", "left by a killed start");
    device.writeHostFile("/bundle/CPHomeView.plist.Live01", "another start's copy, under way");
    int live = ::open((target + ".Live01").c_str(), O_RDONLY);
    ASSERT_GE(live, 0);
    ASSERT_EQ(::flock(live, LOCK_EX), 0);

    ASSERT_TRUE(sim::HostFiles::copyFolder(device.host("/source"), device.host("/bundle")));
    EXPECT_EQ(device.readHostFile("/bundle/CPHomeView.plist"), "resource");
    EXPECT_FALSE(fs::exists(target + ".Dead01"));
    EXPECT_TRUE(fs::exists(target + ".Live01")) << "a live writer's file is never taken away";
    ::close(live);
}

} // namespace
} // namespace corvane::testing
