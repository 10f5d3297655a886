/*
 * Maps device paths onto a host folder set once for the process, trimming trailing slashes from
 * that folder. A device path is split on '/', empty and "." parts are dropped, and ".." removes
 * only a part already kept, so the rest is appended under the root.
 */
#include "platform/foundation/Device.h"

#include <vector>

namespace platform {

namespace {
std::string& rootFolder() {
    static std::string root;
    return root;
}
} // namespace

void Device::setRoot(const std::string& hostFolder) {
    std::string r = hostFolder;
    while (r.size() > 1 && r.back() == '/') r.pop_back();
    rootFolder() = r;
}

const std::string& Device::root() { return rootFolder(); }

std::string Device::hostPath(const std::string& devicePath) {
    // Normalise the path first so that ".." never climbs out of the device folder.
    std::vector<std::string> parts;
    std::size_t i = 0;
    // The bound includes the size so the text after the last slash is read; "a/b" yields "a", then
    // "b".
    while (i <= devicePath.size()) {
        std::size_t j = devicePath.find('/', i);
        if (j == std::string::npos) j = devicePath.size();
        std::string part = devicePath.substr(i, j - i);
        if (part == "..") {
            // "/a/../../b" keeps only "b": the second ".." finds nothing to remove.
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = j + 1;
    }
    std::string out = rootFolder();
    for (const auto& p : parts) out += "/" + p;
    // An empty root and a path with no parts give "/".
    if (out.empty()) out = "/";
    return out;
}

std::string Device::homeDirectory() { return "/var/mobile"; }

} // namespace platform
