/*
 * Gives each test its own device tree in a new temporary folder. The constructor creates the
 * standard folders and marks the root, then points Device at it and resets the main run loop and
 * the Darwin notify centre. The destructor resets the run loop again and deletes the tree. The
 * file helpers turn device paths into host paths through Device::hostPath, so they depend on
 * setRoot having run.
 */
#include "support/TestDevice.h"

#include "platform/foundation/DarwinNotifyCenter.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/RunLoop.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace corvane::testing {

TestDevice::TestDevice() {
    // mkdtemp rewrites the trailing six X's in place, so the buffer must be writable and end in
    // exactly those characters.
    std::string tmpl = (std::filesystem::temp_directory_path() / "corvane-test-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("no temporary folder");
    root_ = tmpl;
    for (const char* folder : {"/var/mobile/Library/Preferences", "/var/mobile/Library/Tesselo",
                               "/System/Library/PreferenceBundles/CorvaneLiteiPadSettings.bundle",
                               "/Library/MobileSubstrate/DynamicLibraries"})
        std::filesystem::create_directories(root_ + folder);
    // Laid out as the simulator lays out a device, so the simulator may open it.
    std::ofstream(root_ + "/.corvane-device") << "a test's device folder\n";
    platform::Device::setRoot(root_);
    platform::RunLoop::main().reset();
    platform::DarwinNotifyCenter::shared().reset();
}

TestDevice::~TestDevice() {
    platform::RunLoop::main().reset();
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(root_, ec);
}

std::string TestDevice::host(const std::string& devicePath) const { return platform::Device::hostPath(devicePath); }

std::string TestDevice::readHostFile(const std::string& devicePath) const {
    std::ifstream in(host(devicePath), std::ios::binary);
    std::ostringstream out;
    // A missing or unreadable file gives an empty string instead of an error.
    out << in.rdbuf();
    return out.str();
}

void TestDevice::writeHostFile(const std::string& devicePath, const std::string& bytes) const {
    // Parent folders are created first, so a new nested device path can be written, and trunc
    // replaces any earlier content.
    std::filesystem::create_directories(std::filesystem::path(host(devicePath)).parent_path());
    std::ofstream out(host(devicePath), std::ios::binary | std::ios::trunc);
    out << bytes;
}

} // namespace corvane::testing
