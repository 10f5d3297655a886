#pragma once

#include <string>

namespace platform {

// Existence, creation and removal of files, by device path.
class FileManager {
public:
    static bool fileExists(const std::string& devicePath);
    // Creates an empty file (default attributes); an existing file is emptied. False on failure.
    static bool createFile(const std::string& devicePath);
    static bool removeItem(const std::string& devicePath);
    // Creates a folder and its parents. False on failure.
    static bool createDirectory(const std::string& devicePath);
};

} // namespace platform
