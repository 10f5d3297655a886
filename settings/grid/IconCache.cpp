/*
 * Turns a device path into a scaled icon through two maps, one keyed by path and one by file
 * identity. A file is decoded only when both maps miss, and the decoded pixels are counted against
 * the page's bound.
 */
#include "settings/grid/IconCache.h"

#include "platform/foundation/Device.h"

#include <sys/stat.h>

namespace corvane {

std::shared_ptr<platform::Image> IconCache::icon(const std::string& devicePath) {
    if (auto it = byPath_.find(devicePath); it != byPath_.end()) return it->second;
    // The same file under other names (links) is the same icon.
    struct stat st {};
    // When stat fails, file identity is not used and only the path is cached.
    const bool known = ::stat(platform::Device::hostPath(devicePath).c_str(), &st) == 0;
    const std::pair<unsigned long, unsigned long> file{static_cast<unsigned long>(st.st_dev),
                                                       static_cast<unsigned long>(st.st_ino)};
    if (known)
        if (auto it = byFile_.find(file); it != byFile_.end()) return byPath_[devicePath] = it->second;

    std::shared_ptr<platform::Image> image;
    if (pixels_ < kMaxPagePixels) {
        image = platform::Image::imageWithContentsOfFile(devicePath);
        ++decoded_;
        if (image) image = image->scaledToFit(kMaxSide);
        if (image) {
            auto size = image->size();
            std::size_t pixels = static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height);
            // An icon that would pass the bound is dropped and cached as null, so it is not
            // decoded again. For example, with 8,290,000 pixels used, a 144 x 144 icon (20,736
            // pixels) exceeds the bound of 8,294,400.
            if (pixels_ + pixels > kMaxPagePixels) image.reset();
            else pixels_ += pixels;
        }
    }
    if (known) byFile_[file] = image;
    return byPath_[devicePath] = image;
}

} // namespace corvane
