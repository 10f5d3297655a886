#pragma once
// Drawing helpers shared by the simulator's pictures: the provider's demo icons
// and the screenshots.

#include <cairo.h>

#include <string>

namespace sim {

class CairoDrawing {
public:
    // Adds a rectangle with rounded corners to the path; the radius never exceeds
    // half a side.
    static void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r);
    // The surface encoded as PNG bytes.
    static std::string pngBytes(cairo_surface_t* surface);
};

} // namespace sim
