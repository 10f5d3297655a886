#pragma once
// Drawing helpers shared by the simulator's pictures: the provider's demo icons
// and the screenshots.

#include <cairo.h>

#include <string>

namespace sim {

class CairoDrawing {
public:
    struct Rgba {
        double red, green, blue, alpha = 1;
    };

    // Fills the current path and then outlines it, leaving no path behind.
    static void fillAndOutline(cairo_t* cr, Rgba fill, Rgba stroke, double width);
    // Outlines the current path (already filled with a pattern, say), leaving no path behind.
    static void outline(cairo_t* cr, Rgba stroke, double width);
    // Adds a rectangle with rounded corners to the path; the radius never exceeds
    // half a side.
    static void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r);
    // The surface encoded as PNG bytes.
    static std::string pngBytes(cairo_surface_t* surface);
    // PNG bytes decoded into a new surface (one reference); null when they are no picture.
    static cairo_surface_t* surfaceFromPNG(const std::string& png);
};

} // namespace sim
