#pragma once
// A device folder on this machine, taken for one process. A folder becomes a
// device folder when the device lays itself out in it: a marker file says so
// from then on, and only a marked folder is ever emptied. While a process has
// the device open it holds a lock (flock on a file beside the marker), so that
// a second process, a web page's or a script's, is refused instead of laying
// out the same folder at the same time.

#include <optional>
#include <stdexcept>
#include <string>

namespace sim {

// The folder cannot be taken: it holds a person's files, or another process
// has it open. The message names the folder (and the process).
class DeviceFolderRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class DeviceFolder {
public:
    static constexpr const char* kMarkerName = ".corvane-device";
    static constexpr const char* kLockName = ".corvane-device.lock";

    // Creates the folder when missing; refuses, writing nothing, one that is
    // neither empty nor marked; marks it and takes its lock. A lock descriptor
    // kept across a restart of this process (inheritedLock) is taken over when
    // it is the lock of this folder. Throws DeviceFolderRefused, or
    // std::runtime_error when the folder cannot be made.
    explicit DeviceFolder(const std::string& folder, int inheritedLock = -1);
    ~DeviceFolder();
    DeviceFolder(const DeviceFolder&) = delete;
    DeviceFolder& operator=(const DeviceFolder&) = delete;

    // The folder as an absolute path.
    const std::string& path() const { return path_; }
    // The descriptor that holds the lock.
    int lockDescriptor() const { return lock_; }

    static bool isMarked(const std::string& folder);
    // Empties a marked folder (the marker and the lock stay), so that the next
    // start lays out an empty device. A missing folder is nothing to do; any
    // other folder is an error text and is left as it is.
    static std::optional<std::string> erase(const std::string& folder);

private:
    std::string path_;
    int lock_ = -1;
};

} // namespace sim
