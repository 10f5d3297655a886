#include "sim/SimDevice.h"

#include "platform/foundation/Device.h"
#include "support/TestDevice.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kProvider = "var/mobile/Library/Tesselo";
constexpr const char* kPro = "Library/MobileSubstrate/DynamicLibraries/CorvanePro.dylib";
constexpr const char* kBundle = "System/Library/PreferenceBundles/CorvaneLiteiPadSettings.bundle";

} // namespace

class SimDeviceTest : public corvane::testing::DeviceTest {
protected:
    sim::SimDeviceOptions options(const std::string& sub = "dev") const {
        sim::SimDeviceOptions o;
        o.folder = device.root() + "/" + sub;
        o.bundleResources = "";
        return o;
    }
};

TEST_F(SimDeviceTest, LaysOutTheDeviceItsOptionsDescribe) {
    struct Case {
        bool noProvider, pro;
    } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}, {false, false}};
    // One folder for every case: a folder kept from an earlier run ends up as
    // the latest options say.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.noProvider ? "no provider" : "provider") + (c.pro ? ", pro" : ""));
        auto o = options();
        o.folder = device.root() + "/x/../dev/";
        o.noProvider = c.noProvider;
        o.pro = c.pro;
        sim::SimDevice sim(o);
        const fs::path root = device.root() + "/dev";
        EXPECT_EQ(sim.folder(), root.string());
        EXPECT_EQ(platform::Device::root(), root.string());
        for (const char* folder : {"var/mobile/Library/Preferences", kBundle, "Library/MobileSubstrate/DynamicLibraries"})
            EXPECT_TRUE(fs::is_directory(root / folder)) << folder;
        EXPECT_EQ(fs::is_directory(root / kProvider), !c.noProvider);
        EXPECT_EQ(fs::exists(root / kPro), c.pro);
        if (c.pro) {
            EXPECT_EQ(fs::file_size(root / kPro), 0u);
        }
    }
}

TEST_F(SimDeviceTest, InstallsTheBundlesResources) {
    const fs::path resources = device.root() + "/resources";
    fs::create_directories(resources / "images");
    std::ofstream(resources / "CPHomeView.plist") << "<plist/>";
    std::ofstream(resources / "images" / "Lock.png") << "png";
    auto o = options();
    o.bundleResources = resources.string();
    sim::SimDevice sim(o);
    const fs::path bundle = fs::path(sim.folder()) / kBundle;
    std::ifstream home(bundle / "CPHomeView.plist");
    std::string text((std::istreambuf_iterator<char>(home)), {});
    EXPECT_EQ(text, "<plist/>");
    EXPECT_TRUE(fs::exists(bundle / "images" / "Lock.png"));

    // A resource folder that does not exist (no resources yet) installs nothing and is no error.
    o.folder = device.root() + "/other";
    o.bundleResources = device.root() + "/no-such-folder";
    sim::SimDevice bare(o);
    EXPECT_TRUE(fs::is_empty(fs::path(bare.folder()) / kBundle));
}

TEST_F(SimDeviceTest, OwnsOneContextPerApp) {
    sim::SimDevice sim(options());
    std::set<platform::AppContext*> seen;
    for (const auto& name : sim::SimDevice::appNames()) {
        EXPECT_EQ(sim.app(name).name(), name);
        EXPECT_EQ(&sim.app(name), &sim.app(name));
        seen.insert(&sim.app(name));
    }
    EXPECT_EQ(seen.size(), 5u);
    EXPECT_EQ(sim::SimDevice::appNames(),
              (std::vector<std::string>{"Settings", "SpringBoard", "Photos", "Camera", "Notes"}));
    EXPECT_THROW(sim.app("Safari"), std::out_of_range);
}

TEST_F(SimDeviceTest, AFolderThatCannotBeMadeIsAnError) {
    std::ofstream(device.root() + "/taken") << "a file, not a folder";
    auto o = options("taken");
    EXPECT_THROW(sim::SimDevice sim(o), std::runtime_error);
}

TEST_F(SimDeviceTest, EraseEmptiesADeviceFolderAndNothingElse) {
    std::string folder = device.root() + "/dev";
    { sim::SimDevice made(options()); }
    std::ofstream(folder + "/var/mobile/Library/Preferences/com.zelt.corvane.lite.iPad.plist") << "<plist/>";
    EXPECT_EQ(sim::SimDevice::erase(folder), std::nullopt);
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(fs::is_empty(folder)) << "the device starts over from an empty folder";
    EXPECT_EQ(sim::SimDevice::erase(folder), std::nullopt) << "an empty folder is fine";
    EXPECT_EQ(sim::SimDevice::erase(device.root() + "/missing"), std::nullopt) << "so is a missing one";

    // A folder that is not laid out as a device is someone's own: it is left alone.
    std::string own = device.root() + "/own";
    fs::create_directories(own);
    std::ofstream(own + "/notes.txt") << "keep me";
    auto error = sim::SimDevice::erase(own);
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("does not look like a device folder"), std::string::npos);
    EXPECT_TRUE(fs::exists(own + "/notes.txt"));
    EXPECT_TRUE(sim::SimDevice::erase(own + "/notes.txt")) << "a file is no folder";
}

// Installing never writes through a link planted in the device folder, and no
// folder of the device is left writable by others, even one kept from a run
// under umask 000.
TEST_F(SimDeviceTest, InstallingReplacesLinksAndClosesFoldersToOthers) {
    const fs::path resources = device.root() + "/resources";
    fs::create_directories(resources / "images");
    std::ofstream(resources / "images" / "Lock.png") << "png";
    const fs::path victim = device.root() + "/victim";
    std::ofstream(victim) << "precious";

    mode_t old = ::umask(0);
    auto o = options();
    { sim::SimDevice first(o); }
    ::umask(old);
    const fs::path root = device.root() + "/dev";
    fs::permissions(root / "var/mobile/Library/Preferences", fs::perms::all);
    fs::create_directories(root / kBundle / "images");
    fs::create_symlink(victim, root / kBundle / "images" / "Lock.png");
    fs::create_symlink(victim, root / kPro);

    o.bundleResources = resources.string();
    o.pro = true;
    sim::SimDevice sim(o);
    std::ifstream in(victim);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "precious");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(root / kBundle / "images" / "Lock.png")));
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_directory()) continue;
        EXPECT_EQ(entry.status().permissions() & (fs::perms::others_write | fs::perms::group_write), fs::perms::none)
            << entry.path();
    }
}
