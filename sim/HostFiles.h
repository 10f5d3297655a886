#pragma once
// Files the person gives the simulator from this machine (a catalogue, a
// wallpaper), put into the device folder.

#include <string>

namespace sim {

class HostFiles {
public:
    // Copies a regular file (not a folder, a FIFO, nor a device such as /dev/zero),
    // streamed, so that a file of any size is copied as it is; the target is
    // replaced whole or not at all, and a link at the target is replaced, never
    // written through. False when nothing was copied.
    static bool copyRegularFile(const std::string& from, const std::string& to, unsigned mode = 0644);
    // Copies a folder's regular files and folders into another (made 0755),
    // replacing each file atomically; links and special files are left out.
    static bool copyFolder(const std::string& from, const std::string& to);
    // The file starts with the PNG signature.
    static bool looksLikePNG(const std::string& path);
};

} // namespace sim
