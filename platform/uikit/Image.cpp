#include "platform/uikit/Image.h"

#include "platform/foundation/Device.h"

#include <cairo.h>

namespace platform {

std::shared_ptr<Image> Image::imageWithContentsOfFile(const std::string& devicePath) {
    if (devicePath.empty()) return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create_from_png(Device::hostPath(devicePath).c_str());
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return std::make_shared<Image>(surface);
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
