#include "platform/uikit/Image.h"

#include "platform/foundation/Device.h"

#include <cairo.h>

#include <cstdint>
#include <fstream>

namespace platform {

namespace {

// A few bytes of PNG can declare a picture of gigabytes; icons and badges are
// small, so anything past this many pixels is no image rather than a danger.
constexpr std::uint64_t kMaxPixels = 4096ull * 4096ull;

// The size the PNG header declares; false when the file is no PNG.
bool declaredSizeWithinLimit(const std::string& hostPath) {
    std::ifstream in(hostPath, std::ios::binary);
    unsigned char header[24];
    if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return false;
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (int i = 0; i < 8; ++i)
        if (header[i] != signature[i]) return false;
    auto be32 = [&](int at) {
        return (std::uint32_t{header[at]} << 24) | (std::uint32_t{header[at + 1]} << 16) |
               (std::uint32_t{header[at + 2]} << 8) | std::uint32_t{header[at + 3]};
    };
    std::uint64_t width = be32(16), height = be32(20);
    return width > 0 && height > 0 && width * height <= kMaxPixels;
}

} // namespace

std::shared_ptr<Image> Image::imageWithContentsOfFile(const std::string& devicePath) {
    if (devicePath.empty()) return nullptr;
    std::string hostPath = Device::hostPath(devicePath);
    if (!declaredSizeWithinLimit(hostPath)) return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create_from_png(hostPath.c_str());
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    auto image = std::make_shared<Image>(surface);
    image->path_ = devicePath;
    return image;
}

Image::Image(cairo_surface_t* surface) : surface_(surface) {}

Image::~Image() {
    if (surface_) cairo_surface_destroy(surface_);
}

Size Image::size() const {
    if (!surface_) return {};
    return {static_cast<double>(cairo_image_surface_get_width(surface_)),
            static_cast<double>(cairo_image_surface_get_height(surface_))};
}

} // namespace platform
