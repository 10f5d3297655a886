#pragma once
// Where the tablet's absolute paths live on this machine. Every absolute device
// path ("/var/mobile/...", "/System/Library/...") is kept as it stands in the
// code and resolved under the device folder given at start.

#include <string>

namespace platform {

class Device {
public:
    // Sets the device folder for the whole process; empty means paths are taken as they are.
    static void setRoot(const std::string& hostFolder);
    static const std::string& root();

    // A device path as a path on this machine. Paths that climb out with ".." are
    // kept inside the device folder.
    static std::string hostPath(const std::string& devicePath);

    // The mobile user's home directory, as a device path ("/var/mobile").
    static std::string homeDirectory();
};

} // namespace platform
