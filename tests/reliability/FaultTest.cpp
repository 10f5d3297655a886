// Injected failures of every step of the atomic replace (libfiu's POSIX
// preload), and a disk that fills up: the old file stays byte for byte, no
// temporary file stays, and the owner sees "Save Error!" where a page saves.

#include "platform/automation/Automation.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PropertyList.h"
#include "platform/preferences/ControllerRegistry.h"
#include "reliability/Child.h"
#include "settings/password/CorvaneSettingsController.h"
#include "settings/root/SettingsFixture.h"
#include "settings/store/PreferenceStore.h"

#include <fiu-control.h>
#include <fiu.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace corvane::testing {
namespace {

using platform::Dictionary;
using platform::Value;

constexpr const char* kFiuPreload = "/usr/lib/fiu/fiu_posix_preload.so";

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Fails the named call from its (SKIP+1)th use on; counts the failures.
int gSkip = 0;
int gFailed = 0;
int failAfterSkip(const char*, int* failnum, void**, unsigned int*) {
    if (gSkip > 0) {
        --gSkip;
        return 0;
    }
    ++gFailed;
    *failnum = 1;
    return 1;
}

// Child, run with libfiu's preload: the "Other Settings" page saves a switch
// while CORVANE_FAULT fails; the owner gets "Save Error!", and the file and the
// folder are as they were.
class FaultChild : public SettingsTest {};

TEST_F(FaultChild, DISABLED_SaveUnderFault) {
    writePreferences({{"LockAllFolder", Value(false)}, {"Password", Value("owner-secret")}});
    const std::string before = fileBytes(device.host(kPreferencePath));
    auto page = std::dynamic_pointer_cast<CorvaneSettingsController>(
        platform::ControllerRegistry::create("CorvaneSettingsController"));
    ASSERT_TRUE(page);
    page->initForContentSize(platform::RootController::contentSize());
    root->pushViewController(page, true);

    const std::string fault = std::getenv("CORVANE_FAULT");
    gSkip = std::atoi(std::getenv("CORVANE_FAULT_SKIP"));
    fiu_init(0);
    ASSERT_EQ(fiu_enable_external(fault.c_str(), 1, nullptr, 0, failAfterSkip), 0);
    if (const char* reduce = std::getenv("CORVANE_REDUCE")) fiu_enable(reduce, 1, nullptr, 0);
    ASSERT_TRUE(platform::Automation::setSwitch("LockAllFolder", true));
    fiu_disable(fault.c_str());
    if (const char* reduce = std::getenv("CORVANE_REDUCE")) fiu_disable(reduce);

    ASSERT_GT(gFailed, 0) << fault << " was never reached: is the preload in place?";
    ASSERT_TRUE(topAlert()) << "the failure reaches the owner";
    EXPECT_EQ(topAlert()->title(), "Save Error!");
    EXPECT_EQ(fileBytes(device.host(kPreferencePath)), before) << "the old file stays byte for byte";
    EXPECT_EQ(leftoverCount(device.host(kPreferencePath)), 0) << "no temporary file stays";
}

bool heavyTestsRun() {
#ifdef CORVANE_SANITIZED
    return false;
#else
    return true;
#endif
}

TEST(FaultTest, EveryFailingStepOfTheReplaceKeepsTheOldFileAndShowsSaveError) {
    if (!heavyTestsRun()) GTEST_SKIP() << "the preload runs in the Debug build only";
    if (!std::filesystem::exists(kFiuPreload)) GTEST_SKIP() << "libfiu's preload is not installed (fiu-utils)";
    struct Case {
        const char* name;
        const char* failpoint;
        int skip;
        const char* reduce;
    } cases[] = {
        {"every open fails", "posix/io/oc/open", 0, nullptr},
        {"the temporary file's open fails", "posix/io/oc/open", 1, nullptr},
        {"a short write, then the write fails", "posix/io/rw/write", 1, "posix/io/rw/write/reduce"},
        {"the write fails", "posix/io/rw/write", 0, nullptr},
        {"fsync fails", "posix/io/sync/fsync", 0, nullptr},
        {"rename fails", "posix/io/dir/rename", 0, nullptr},
    };
    int faults = 0;
    for (const auto& c : cases) {
        std::map<std::string, std::string> env{{"LD_PRELOAD", kFiuPreload},
                                               {"CORVANE_FAULT", c.failpoint},
                                               {"CORVANE_FAULT_SKIP", std::to_string(c.skip)}};
        if (c.reduce) env["CORVANE_REDUCE"] = c.reduce;
        EXPECT_EQ(runChild({.test = "FaultChild.DISABLED_SaveUnderFault", .env = env, .wrapper = {}}), 0) << c.name;
        ++faults;
    }
    recordResult("faults injected by libfiu", "open, temporary open, short write, write, fsync, rename", faults, 0, 0);
}

// A full disk: a tmpfs of 256 KiB in a private mount namespace holds the
// preferences; a write that does not fit leaves the old file whole.
TEST(FaultTest, AFullDiskLeavesTheOldFileWhole) {
    if (!heavyTestsRun()) GTEST_SKIP() << "runs in the Debug build only";
    TestDevice device;
    const std::string mountPoint = device.host("/var/mobile/Library/Preferences");
    std::filesystem::create_directories(mountPoint);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (::unshare(CLONE_NEWNS) != 0) ::_exit(77);
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) ::_exit(77);
        if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=256k,mode=0755") != 0) ::_exit(77);
        platform::Device::setRoot(device.root());
        if (!PreferenceStore::writeDictToSave(Dictionary{{"Password", Value("owner-secret")}})) ::_exit(2);
        const std::string before = fileBytes(device.host(kPreferencePath));
        // Fill the disk but for a little room.
        std::string filler(4096, 'x');
        {
            std::ofstream fill(mountPoint + "/filler", std::ios::binary);
            for (int i = 0; i < 58; ++i) fill.write(filler.data(), static_cast<std::streamsize>(filler.size()));
        }
        bool saved = PreferenceStore::writeDictToSave(Dictionary{{"Notes", Value(std::string(64 * 1024, 'n'))}});
        if (saved) ::_exit(3);
        if (fileBytes(device.host(kPreferencePath)) != before) ::_exit(4);
        if (leftoverCount(device.host(kPreferencePath)) != 0) ::_exit(5);
        // Once there is room again, the store writes.
        std::filesystem::remove(mountPoint + "/filler");
        if (!PreferenceStore::writeDictToSave(Dictionary{{"Notes", Value(std::string(64 * 1024, 'n'))}})) ::_exit(6);
        ::_exit(0);
    }
    int status = waitChild(pid);
    if (status == 77) GTEST_SKIP() << "no private mount namespace here (needs root): the full-disk case was not run";
    EXPECT_EQ(status, 0) << "2: first write; 3: the write that does not fit reported success; 4: old file changed; "
                            "5: temporary file left; 6: no write after room was made";
    recordResult("disk full (tmpfs, private mount namespace)", "1 write that does not fit", 1, 0, status == 0 ? 0 : 1);
}

} // namespace
} // namespace corvane::testing
