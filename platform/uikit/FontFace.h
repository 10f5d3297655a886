#pragma once
// The system font for drawing text with cairo. The faces are made once and kept
// for the life of the process: cairo's font machinery caches what a face pulls in,
// and a face that is never let go keeps that cache reachable rather than lost.

typedef struct _cairo_font_face cairo_font_face_t;

namespace platform {

class FontFace {
public:
    static cairo_font_face_t* system(bool bold);
};

} // namespace platform
