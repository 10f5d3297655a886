#include "platform/foundation/FileManager.h"

#include "platform/foundation/Device.h"

#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool FileManager::fileExists(const std::string& devicePath) {
    struct stat st;
    return ::stat(Device::hostPath(devicePath).c_str(), &st) == 0;
}

bool FileManager::createFile(const std::string& devicePath) {
    int fd = ::open(Device::hostPath(devicePath).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    return ::close(fd) == 0;
}

bool FileManager::removeItem(const std::string& devicePath) {
    std::error_code ec;
    return std::filesystem::remove_all(Device::hostPath(devicePath), ec) > 0 && !ec;
}

bool FileManager::createDirectory(const std::string& devicePath) {
    std::error_code ec;
    std::filesystem::create_directories(Device::hostPath(devicePath), ec);
    return !ec;
}

} // namespace platform
