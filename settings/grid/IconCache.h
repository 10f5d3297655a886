#pragma once
// The icons of one page's tiles. Each distinct icon file is decoded once for the
// page, however many records name it; an icon is kept at what the tile's 72
// points need, and the decoded pixels of a page have a bound: past it, a tile
// shows no icon rather than the page taking gigabytes.

#include "platform/uikit/Image.h"

#include <cstddef>
#include <map>
#include <memory>
#include <string>

namespace corvane {

class IconCache {
public:
    // An icon is drawn in 72 x 72 points; twice that in pixels covers a sharp screen.
    static constexpr int kMaxSide = 144;
    // 400 full-size icons; a catalogue of thousands of distinct large icons
    // gets icons for the first of them.
    static constexpr std::size_t kMaxPagePixels = 400u * kMaxSide * kMaxSide;

    // The icon of a device path, decoded at most once for the page; null when
    // the file gives no image or the page's bound is reached.
    std::shared_ptr<platform::Image> icon(const std::string& devicePath);

    std::size_t decodedPixels() const { return pixels_; }
    std::size_t decodedFiles() const { return decoded_; }

private:
    std::map<std::string, std::shared_ptr<platform::Image>> byPath_;
    std::map<std::pair<unsigned long, unsigned long>, std::shared_ptr<platform::Image>> byFile_;
    std::size_t pixels_ = 0;
    std::size_t decoded_ = 0;
};

} // namespace corvane
