#include "platform/uikit/Image.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/PropertyList.h"

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace platform {

namespace {

// A few bytes of PNG can declare a picture of gigabytes; icons and badges are
// small, so anything past this many pixels is no image rather than a danger.
constexpr std::uint64_t kMaxPixels = 4096ull * 4096ull;

// A PNG holding that many pixels is well under this many bytes; a bigger file
// is not read at all.
constexpr std::size_t kMaxFileBytes = 32u << 20;

// The size the PNG header declares; false when the bytes are no PNG.
bool declaredSizeWithinLimit(const std::string& bytes) {
    if (bytes.size() < 24) return false;
    const auto* header = reinterpret_cast<const unsigned char*>(bytes.data());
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

struct Reading {
    const std::string& bytes;
    std::size_t at = 0;
};

cairo_status_t readChunk(void* closure, unsigned char* data, unsigned int length) {
    auto* reading = static_cast<Reading*>(closure);
    if (reading->bytes.size() - reading->at < length) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, reading->bytes.data() + reading->at, length);
    reading->at += length;
    return CAIRO_STATUS_SUCCESS;
}

} // namespace

std::shared_ptr<Image> Image::imageWithContentsOfFile(const std::string& devicePath) {
    if (devicePath.empty()) return nullptr;
    // Read once, without blocking, and only a regular file: what is checked is
    // what is decoded.
    auto bytes = readHostFile(Device::hostPath(devicePath), kMaxFileBytes);
    if (!bytes || !declaredSizeWithinLimit(*bytes)) return nullptr;
    Reading reading{*bytes};
    cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(readChunk, &reading);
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

std::shared_ptr<Image> Image::scaledToFit(int maxSide) {
    if (!surface_ || maxSide <= 0) return nullptr;
    const int width = cairo_image_surface_get_width(surface_), height = cairo_image_surface_get_height(surface_);
    if (width <= maxSide && height <= maxSide) return shared_from_this();
    const double scale = static_cast<double>(maxSide) / std::max(width, height);
    const int w = std::max(1, static_cast<int>(width * scale + 0.5)), h = std::max(1, static_cast<int>(height * scale + 0.5));
    cairo_surface_t* scaled = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(scaled);
    cairo_scale(cr, static_cast<double>(w) / width, static_cast<double>(h) / height);
    cairo_set_source_surface(cr, surface_, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_destroy(cr);
    if (cairo_surface_status(scaled) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(scaled);
        return nullptr;
    }
    return std::make_shared<Image>(scaled);
}

} // namespace platform
