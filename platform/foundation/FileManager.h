#pragma once

#include <string>

namespace platform {

// Existence, creation and removal of files, by device path.
class FileManager {
public:
    static bool fileExists(const std::string& devicePath);
    // Creates an empty file (default attributes) by an atomic replace: whatever
    // stood at the path, a link included, is replaced and never written through.
    // False on failure.
    static bool createFile(const std::string& devicePath);
    static bool removeItem(const std::string& devicePath);
    // Creates a folder and its parents (mode 0755, whatever the umask). False on failure.
    static bool createDirectory(const std::string& devicePath);
};

// Creates a host folder and its missing parents, each 0755 whatever the umask.
// False when the path is no folder afterwards.
bool makeHostFolders(const std::string& hostPath);

} // namespace platform
