/*
 * Checks how device paths map to host paths, and the file operations that use that mapping.
 * Device::hostPath collapses repeated slashes, drops '.' segments and resolves '..' without ever
 * climbing above '/', then puts the root set by the DeviceTest fixture in front. FileManager takes
 * device paths and acts on the mapped host files, which the fixture's host helpers then read back.
 */
#include "platform/foundation/Device.h"
#include "platform/foundation/FileManager.h"

#include "support/TestDevice.h"

#include <gtest/gtest.h>

#include <filesystem>

using platform::Device;
using platform::FileManager;

class DevicePathTest : public corvane::testing::DeviceTest {};

TEST_F(DevicePathTest, DevicePathsResolveInsideTheDeviceFolder) {
    const std::string root = device.root();
    struct Case {
        const char* devicePath;
        std::string host;
    } cases[] = {
        {"/var/mobile/Library/Preferences/x.plist", root + "/var/mobile/Library/Preferences/x.plist"},
        {"/var/mobile//Library/./Tesselo/", root + "/var/mobile/Library/Tesselo"},
        {"/var/mobile/Library/../Library/x", root + "/var/mobile/Library/x"},
        {"/var/mobile/../../../etc/passwd", root + "/etc/passwd"},
        {"/../..", root},
        {"/", root},
        {"relative/path", root + "/relative/path"},
        {"/a/b/../../../../b", root + "/b"},
    };
    // Extra '..' segments stop at the top, so '/a/b/../../../../b' gives root + '/b'. A relative
    // path is read as if it began with '/'.
    for (const auto& c : cases) EXPECT_EQ(Device::hostPath(c.devicePath), c.host) << c.devicePath;
    EXPECT_EQ(Device::homeDirectory(), "/var/mobile");
}

TEST_F(DevicePathTest, RootIsTakenWithoutTrailingSlashes) {
    // Trailing slashes are dropped when the root is set, so root + '///' reads back as the bare
    // root, and joining '/x' adds only one slash.
    Device::setRoot(device.root() + "///");
    EXPECT_EQ(Device::root(), device.root());
    EXPECT_EQ(Device::hostPath("/x"), device.root() + "/x");
    // With no root, device paths are host paths.
    Device::setRoot("");
    EXPECT_EQ(Device::hostPath("/var/../etc/hosts"), "/etc/hosts");
    EXPECT_EQ(Device::hostPath("/"), "/");
    // The root is static state, so it is put back before the test ends.
    Device::setRoot(device.root());
}

TEST_F(DevicePathTest, FileManagerWorksOnDevicePaths) {
    const std::string flag = "/var/mobile/Library/Preferences/CorvaneLiteDylibEnabled";
    EXPECT_FALSE(FileManager::fileExists(flag));
    EXPECT_FALSE(FileManager::removeItem(flag));

    // Writing content first means createFile meets an existing file, which it must empty.
    device.writeHostFile(flag, "left over");
    ASSERT_TRUE(FileManager::createFile(flag));
    EXPECT_TRUE(FileManager::fileExists(flag));
    EXPECT_EQ(device.readHostFile(flag), ""); // an existing file is emptied

    EXPECT_TRUE(FileManager::removeItem(flag));
    EXPECT_FALSE(FileManager::fileExists(flag));
    EXPECT_FALSE(std::filesystem::exists(device.host(flag)));

    // A file cannot be made in a folder that is missing; folders are made with their parents.
    EXPECT_FALSE(FileManager::createFile("/var/mobile/Library/CorvaneLiteiPad/SavedWallpaper.png"));
    EXPECT_TRUE(FileManager::createDirectory("/var/mobile/Library/CorvaneLiteiPad/deeper"));
    EXPECT_TRUE(FileManager::fileExists("/var/mobile/Library/CorvaneLiteiPad/deeper"));
    EXPECT_TRUE(FileManager::removeItem("/var/mobile/Library/CorvaneLiteiPad"));
    EXPECT_FALSE(FileManager::fileExists("/var/mobile/Library/CorvaneLiteiPad"));
}
