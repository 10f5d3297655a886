#pragma once
// A decoded picture. PNG files are decoded with cairo; a missing or undecodable
// file gives no image, silently.

#include "platform/uikit/Geometry.h"

#include <memory>
#include <string>

typedef struct _cairo_surface cairo_surface_t;

namespace platform {

class Image : public std::enable_shared_from_this<Image> {
public:
    // Null when the file is missing or cannot be decoded. The path is a device path.
    static std::shared_ptr<Image> imageWithContentsOfFile(const std::string& devicePath);
    // Takes ownership of a surface (one reference).
    explicit Image(cairo_surface_t* surface);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    Size size() const;
    // This image when both sides are within maxSide pixels; otherwise a copy
    // scaled down, proportions kept, to fit. Null when no copy can be made.
    std::shared_ptr<Image> scaledToFit(int maxSide);
    cairo_surface_t* surface() const { return surface_; }
    // The device path the image was read from; empty for an image made in memory.
    const std::string& path() const { return path_; }

private:
    cairo_surface_t* surface_;
    std::string path_;
};

} // namespace platform
