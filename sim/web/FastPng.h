#pragma once
// The screen's picture for the web page, encoded for speed: libpng with the
// fastest compression and no row filters. The page asks for a picture after
// every action, and cairo's own writer (libpng's default compression) takes
// several times longer for a picture a few per cent smaller.

#include <string>

typedef struct _cairo_surface cairo_surface_t;

namespace sim {

class FastPng {
public:
    // An opaque RGB PNG of an ARGB32 image surface (its alpha is dropped: the
    // screen is painted whole); empty when the surface is no such image.
    static std::string encode(cairo_surface_t* surface);
};

} // namespace sim
