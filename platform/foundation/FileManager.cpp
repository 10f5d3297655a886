#include "platform/foundation/FileManager.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/PropertyList.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool makeHostFolders(const std::string& hostPath) {
    // Each missing folder is made 0755 whatever the umask, so that no folder the
    // device makes is writable by others.
    std::string path;
    std::size_t at = 0;
    while (at <= hostPath.size()) {
        std::size_t slash = hostPath.find('/', at);
        if (slash == std::string::npos) slash = hostPath.size();
        path = hostPath.substr(0, slash);
        at = slash + 1;
        if (path.empty()) continue;
        if (::mkdir(path.c_str(), 0755) == 0) {
            if (::chmod(path.c_str(), 0755) != 0) return false;
        } else if (errno != EEXIST) {
            return false;
        }
    }
    struct stat st {};
    return ::stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileManager::fileExists(const std::string& devicePath) {
    struct stat st;
    return ::stat(Device::hostPath(devicePath).c_str(), &st) == 0;
}

bool FileManager::createFile(const std::string& devicePath) {
    // Replaced whole, never opened for writing where it stands: a link planted at
    // the path is replaced by the file, and what it points to is left alone.
    return writeFileAtomically(Device::hostPath(devicePath), {}, 0644);
}

bool FileManager::removeItem(const std::string& devicePath) {
    std::error_code ec;
    return std::filesystem::remove_all(Device::hostPath(devicePath), ec) > 0 && !ec;
}

bool FileManager::createDirectory(const std::string& devicePath) {
    return makeHostFolders(Device::hostPath(devicePath));
}

} // namespace platform
