/*
 * These tests check how SimDevice lays out and guards a device folder under a test root. From its
 * options it creates the preference and bundle folders, the provider folder, an empty pro library
 * and copied bundle resources, and it keeps one context per app. Each test gets its options from
 * options(), which places the folder under device.root() and leaves bundleResources empty unless
 * the test sets it. Devices are often made inside a block or reset, because the folder stays
 * locked to its holder until that SimDevice is destroyed. erase and DeviceFolder refuse folders
 * that carry no marker or are held by another holder, and leave them untouched.
 */
#include "sim/SimDevice.h"

#include "platform/foundation/Device.h"
#include "support/TestDevice.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// These paths are relative to the device root and are joined to it with fs::path's operator/.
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
        // The "x/.." and the trailing slash must both normalise away: folder() and
        // platform::Device::root() each report root/dev exactly.
        o.folder = device.root() + "/x/../dev/";
        o.noProvider = c.noProvider;
        o.pro = c.pro;
        sim::SimDevice sim(o);
        const fs::path root = device.root() + "/dev";
        EXPECT_EQ(sim.folder(), root.string());
        EXPECT_EQ(platform::Device::root(), root.string());
        for (const char* folder : {"var/mobile/Library/Preferences", kBundle, "Library/MobileSubstrate/DynamicLibraries"})
            EXPECT_TRUE(fs::is_directory(root / folder)) << folder;
        // The provider folder exists exactly when noProvider is false, and the pro library exists
        // exactly when pro is true, and then it is empty.
        EXPECT_EQ(fs::is_directory(root / kProvider), !c.noProvider);
        EXPECT_EQ(fs::exists(root / kPro), c.pro);
        if (c.pro) {
            EXPECT_EQ(fs::file_size(root / kPro), 0u);
        }
    }
}

// Files are copied with their subfolders, so images/Lock.png must land under the bundle's own
// images folder.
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
    // The bundle folder is still created, but it is empty.
    EXPECT_TRUE(fs::is_empty(fs::path(bare.folder()) / kBundle));
}

TEST_F(SimDeviceTest, OwnsOneContextPerApp) {
    sim::SimDevice sim(options());
    std::set<platform::AppContext*> seen;
    // The first two checks per name show that app returns the same object on each call, under the
    // name it was asked for.
    for (const auto& name : sim::SimDevice::appNames()) {
        EXPECT_EQ(sim.app(name).name(), name);
        EXPECT_EQ(&sim.app(name), &sim.app(name));
        seen.insert(&sim.app(name));
    }
    // Five distinct addresses means each of the five names has its own context.
    EXPECT_EQ(seen.size(), 5u);
    EXPECT_EQ(sim::SimDevice::appNames(),
              (std::vector<std::string>{"Settings", "SpringBoard", "Photos", "Camera", "Notes"}));
    EXPECT_THROW(sim.app("Safari"), std::out_of_range);
}

TEST_F(SimDeviceTest, AFolderThatCannotBeMadeIsAnError) {
    std::ofstream(device.root() + "/taken") << "a file, not a folder";
    // The path is an existing regular file, so the layout cannot create a folder there and the
    // constructor throws.
    auto o = options("taken");
    EXPECT_THROW(sim::SimDevice sim(o), std::runtime_error);
}

TEST_F(SimDeviceTest, EraseEmptiesAMarkedDeviceFolderAndNothingElse) {
    std::string folder = device.root() + "/dev";
    { sim::SimDevice made(options()); }
    EXPECT_TRUE(fs::is_regular_file(folder + "/.corvane-device")) << "laying out marks the folder";
    std::ofstream(folder + "/var/mobile/Library/Preferences/com.zelt.corvane.lite.iPad.plist") << "<plist/>";
    // erase returns no value on success and an error text on refusal.
    EXPECT_EQ(sim::SimDevice::erase(folder), std::nullopt);
    EXPECT_TRUE(fs::is_directory(folder));
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder)) left.insert(entry.path().filename().string());
    // The marker and its lock file are the only entries left. The preferences written at 317 and
    // the whole layout are gone.
    EXPECT_EQ(left, (std::set<std::string>{".corvane-device", ".corvane-device.lock"}))
        << "the device starts over from an empty folder that is still marked";
    EXPECT_EQ(sim::SimDevice::erase(folder), std::nullopt) << "an emptied device folder is fine";
    EXPECT_EQ(sim::SimDevice::erase(device.root() + "/missing"), std::nullopt) << "so is a missing one";

    // A folder without the marker is someone's own, even one that looks like a device.
    struct Case {
        const char* what;
        std::vector<std::string> files;
    };
    for (const Case& c : {Case{"a person's notes", {"notes.txt"}},
                          Case{"device-like folders without the marker", {"var/mobile/Library/Preferences/x", "System/x"}},
                          Case{"an empty folder", {}}}) {
        SCOPED_TRACE(c.what);
        // left holds two names, so the folders are own-3, own-4 and own-2 for one, two and zero
        // files, and each case gets its own folder.
        std::string own = device.root() + "/own-" + std::to_string(left.size() + c.files.size());
        fs::remove_all(own);
        fs::create_directories(own);
        for (const auto& file : c.files) {
            fs::create_directories(fs::path(own + "/" + file).parent_path());
            std::ofstream(own + "/" + file) << "keep me";
        }
        auto error = sim::SimDevice::erase(own);
        // Each refusal must name the missing marker, and every planted file must still exist
        // afterwards.
        ASSERT_TRUE(error);
        EXPECT_NE(error->find("is not marked as a device folder"), std::string::npos) << *error;
        for (const auto& file : c.files) EXPECT_TRUE(fs::exists(own + "/" + file));
    }
    std::ofstream(device.root() + "/file.txt") << "keep me";
    // A path that is a regular file yields an error.
    EXPECT_TRUE(sim::SimDevice::erase(device.root() + "/file.txt")) << "a file is no folder";
}

// --device on a folder of a person's own files is refused before anything is
// written into it: no layout, no marker, no .gitignore hiding the files.
TEST_F(SimDeviceTest, AFolderOfSomeonesOwnFilesIsRefusedUntouched) {
    std::string own = device.root() + "/notes";
    fs::create_directories(own);
    std::ofstream(own + "/thesis.txt") << "t\n";
    auto o = options("notes");
    // Construction must throw DeviceFolderRefused. Reaching FAIL means the folder was accepted.
    try {
        sim::SimDevice sim(o);
        FAIL() << "the folder was taken";
    } catch (const sim::DeviceFolderRefused& e) {
        EXPECT_NE(std::string(e.what()).find(own + " holds files of its own and is no device folder"), std::string::npos)
            << e.what();
    }
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(own)) left.insert(entry.path().filename().string());
    // Only the person's own file remains, so the refusal came before any layout, marker or
    // .gitignore was written.
    EXPECT_EQ(left, std::set<std::string>{"thesis.txt"});

    // A device folder laid out before folders were marked is recognised by what it wrote, and marked.
    std::string old = device.root() + "/old";
    fs::create_directories(old + "/var/mobile/Library/Preferences");
    fs::create_directories(old + "/System/Library/PreferenceBundles");
    // The old layout is recognised from these two folders and this .gitignore. Constructing over
    // it must add the marker rather than refuse.
    std::ofstream(old + "/.gitignore") << "# a simulated device folder\n*\n";
    auto kept = options("old");
    { sim::SimDevice sim(kept); }
    EXPECT_TRUE(sim::DeviceFolder::isMarked(old));
}

// One process at a time has a device open: a second taker of the folder is
// refused with the folder and the holder named, until the first lets go.
TEST_F(SimDeviceTest, ADeviceFolderInUseIsRefused) {
    auto o = options();
    auto first = std::make_unique<sim::SimDevice>(o);
    try {
        // The second taker is in the same process, so the message names this process's own pid.
        sim::DeviceFolder second(first->folder());
        FAIL() << "the folder was taken twice";
    } catch (const sim::DeviceFolderRefused& e) {
        EXPECT_EQ(std::string(e.what()), "the device folder " + first->folder() + " is in use by process " +
                                             std::to_string(::getpid()) + "; one process at a time opens a device");
    }
    std::string folder = first->folder();
    first.reset();
    // Once the first device is destroyed, its hold is released and the folder can be taken again.
    EXPECT_NO_THROW(sim::DeviceFolder again(folder));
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

    // Under umask 0 the first layout may create group- and world-writable folders. The umask is
    // restored right after, so only that one device is affected.
    mode_t old = ::umask(0);
    auto o = options();
    { sim::SimDevice first(o); }
    ::umask(old);
    const fs::path root = device.root() + "/dev";
    // The Preferences folder is opened to everyone on purpose, standing in for a folder kept from
    // such a run.
    fs::permissions(root / "var/mobile/Library/Preferences", fs::perms::all);
    fs::create_directories(root / kBundle / "images");
    // Both links point at victim. If installing wrote through either link, the victim's text would
    // change.
    fs::create_symlink(victim, root / kBundle / "images" / "Lock.png");
    fs::create_symlink(victim, root / kPro);

    o.bundleResources = resources.string();
    o.pro = true;
    sim::SimDevice sim(o);
    std::ifstream in(victim);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "precious");
    // symlink_status does not follow links, so this shows that Lock.png was replaced by a regular
    // file rather than written through.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(root / kBundle / "images" / "Lock.png")));
    // Every directory under the root is checked, including the one opened at 412, for group and
    // other write bits.
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_directory()) continue;
        EXPECT_EQ(entry.status().permissions() & (fs::perms::others_write | fs::perms::group_write), fs::perms::none)
            << entry.path();
    }
}
