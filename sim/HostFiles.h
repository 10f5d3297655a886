#pragma once
// Files the person gives the simulator from this machine (a catalogue, a
// wallpaper), put into the device folder.

#include <string>

namespace sim {

class HostFiles {
public:
    // Copies a regular file (not a folder, nor a device such as /dev/zero) by the
    // file system, so that a file of any size is copied as it is; the target is
    // replaced whole or not at all. False when nothing was copied.
    static bool copyRegularFile(const std::string& from, const std::string& to);
    // The file starts with the PNG signature.
    static bool looksLikePNG(const std::string& path);
};

} // namespace sim
