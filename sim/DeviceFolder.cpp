/*
 * Takes a host folder for one simulated device: it creates or checks the folder, refuses one
 * holding unrelated files, writes a marker file once, and then holds an exclusive flock on a lock
 * file for the object's lifetime. The constructor runs these steps in that order, so a folder is
 * marked before it is locked. erase works on marked folders without locking them, leaving the
 * marker and lock file in place. Failures surface as DeviceFolderRefused for folders the code will
 * not take, and std::runtime_error for system errors.
 */
#include "sim/DeviceFolder.h"

#include "platform/foundation/FileManager.h"
#include "platform/foundation/PropertyList.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sim {

namespace fs = std::filesystem;

namespace {

constexpr const char* kMarkerText =
    "This folder is a simulated Corvane Lite tablet, laid out by corvane-device.\n"
    "A reset of the device empties it.\n";

// Folders laid out before devices carried a marker are recognised by what the
// device wrote into them: its .gitignore and its own folders.
bool isUnmarkedDeviceFolder(const fs::path& root) {
    std::error_code ec;
    std::string ignore;
    // At most 64 bytes are read; a missing or unreadable file leaves the text empty, so the
    // comparison fails.
    if (auto bytes = platform::readHostFile((root / ".gitignore").string(), 64)) ignore = *bytes;
    return ignore == "# a simulated device folder\n*\n" && fs::is_directory(root / "var/mobile/Library/Preferences", ec) &&
           fs::is_directory(root / "System/Library/PreferenceBundles", ec);
}

std::string absoluteFolder(const std::string& folder) {
    // Normalising makes "dev", "./dev/" and "dev/." name one folder; the loop strips trailing
    // slashes but keeps "/" itself.
    std::string path = fs::absolute(folder).lexically_normal().string();
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// The process named in the lock file, for the message; empty when unknown.
std::string holderOf(int fd) {
    // Reads up to 31 bytes from the start and trims line ends, returning the text only when it is
    // all digits: "4242\n" gives "4242", and anything else gives "".
    char buffer[32] = {};
    ssize_t n = ::pread(fd, buffer, sizeof buffer - 1, 0);
    std::string text = n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text.find_first_not_of("0123456789") == std::string::npos ? text : std::string();
}

} // namespace

bool DeviceFolder::isMarked(const std::string& folder) {
    struct stat st {};
    // Lstat makes a symbolic link named like the marker not count as one.
    return ::lstat((fs::path(folder) / kMarkerName).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

DeviceFolder::DeviceFolder(const std::string& folder, int inheritedLock) : path_(absoluteFolder(folder)) {
    const fs::path root(path_);
    std::error_code ec;
    if (!fs::exists(root, ec)) {
        if (!platform::makeHostFolders(path_)) throw std::runtime_error("cannot create the device folder " + path_);
    } else if (!fs::is_directory(root, ec)) {
        throw DeviceFolderRefused(path_ + " is not a folder; give --device a folder for the device");
    }
    if (!isMarked(path_)) {
        // The marker's own files (another process on the same new folder may be
        // writing it now) leave a folder empty.
        bool empty = true;
        for (const auto& entry : fs::directory_iterator(root, ec))
            if (entry.path().filename().string().rfind(kMarkerName, 0) != 0) {
                empty = false;
                break;
            }
        if (ec) throw std::runtime_error("cannot read " + path_ + ": " + ec.message());
        // Another process starting on the same new folder may have marked it meanwhile.
        if (!empty && !isUnmarkedDeviceFolder(root) && !isMarked(path_))
            throw DeviceFolderRefused(path_ + " holds files of its own and is no device folder; it is left as it is "
                                      "(give --device an empty or new folder)");
        // Made once, never replaced: a second process starting on the same new
        // folder finds it made (its existence is what counts).
        int marker = ::open((root / kMarkerName).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        // O_EXCL makes exactly one racing process create the marker; the other gets EEXIST and
        // goes on when the marker is there.
        if (marker >= 0) {
            bool written = platform::writeAll(marker, kMarkerText, std::strlen(kMarkerText));
            if (::close(marker) != 0 || !written) throw std::runtime_error("cannot mark " + path_ + " as a device folder");
        } else if (errno != EEXIST || !isMarked(path_)) {
            throw std::runtime_error("cannot mark " + path_ + " as a device folder: " + std::strerror(errno));
        }
    }

    const std::string lockPath = (root / kLockName).string();
    if (inheritedLock >= 0) {
        struct stat held {}, there {};
        // An inherited descriptor is kept only when it still refers to the same file (device and
        // inode) as the lock path and the non-blocking flock succeeds; otherwise it is closed and
        // the lock is opened afresh.
        if (::fstat(inheritedLock, &held) == 0 && ::stat(lockPath.c_str(), &there) == 0 && held.st_dev == there.st_dev &&
            held.st_ino == there.st_ino && ::flock(inheritedLock, LOCK_EX | LOCK_NB) == 0) {
            lock_ = inheritedLock;
            ::fcntl(lock_, F_SETFD, FD_CLOEXEC);
            return;
        }
        ::close(inheritedLock);
    }
    lock_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (lock_ < 0) throw std::runtime_error("cannot open the lock of " + path_ + ": " + std::strerror(errno));
    if (::flock(lock_, LOCK_EX | LOCK_NB) != 0) {
        int why = errno;
        // The holder's pid is read before closing, while the descriptor is still open.
        std::string holder = holderOf(lock_);
        ::close(lock_);
        lock_ = -1;
        // Only EWOULDBLOCK means another process holds the lock; any other failure is reported as
        // a system error.
        if (why != EWOULDBLOCK) throw std::runtime_error("cannot lock " + path_ + ": " + std::strerror(why));
        throw DeviceFolderRefused("the device folder " + path_ + " is in use by " +
                                  (holder.empty() ? std::string("another process") : "process " + holder) +
                                  "; one process at a time opens a device");
    }
    std::string pid = std::to_string(::getpid()) + "\n";
    // Replaces any earlier process's pid with this one; a failed write is ignored because holding
    // the flock is what counts.
    if (::ftruncate(lock_, 0) == 0) platform::writeAll(lock_, pid.data(), pid.size());
}

DeviceFolder::~DeviceFolder() {
    // Closing the descriptor releases the flock, so another process can then open the device.
    if (lock_ >= 0) ::close(lock_);
}

std::optional<std::string> DeviceFolder::erase(const std::string& folder) {
    std::error_code ec;
    const fs::path root(absoluteFolder(folder));
    if (!fs::exists(root, ec)) return std::nullopt;
    if (!fs::is_directory(root, ec)) return root.string() + " is not a folder";
    if (!isMarked(root.string()))
        return root.string() + " is not marked as a device folder (" + kMarkerName + "); it is left as it is";
    for (const auto& entry : fs::directory_iterator(root, ec)) {
        auto name = entry.path().filename();
        // The marker and lock stay, so the folder remains marked and a process holding the lock
        // keeps holding it.
        if (name == kMarkerName || name == kLockName) continue;
        fs::remove_all(entry.path(), ec);
        // Stops at the first failure, with earlier entries already removed.
        if (ec) return "cannot remove " + entry.path().string() + ": " + ec.message();
    }
    // Catches an error from opening the folder for listing, which leaves the loop without entries.
    if (ec) return "cannot read " + root.string() + ": " + ec.message();
    return std::nullopt;
}

} // namespace sim
