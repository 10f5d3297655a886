#pragma once
// The system font for drawing text with cairo. The faces are made once and shared
// by every drawing, so that cairo's font caches fill once; at exit they are
// released together with those caches, which leaves no memory behind for a leak
// checker to report.

typedef struct _cairo_font_face cairo_font_face_t;

namespace platform {

class FontFace {
public:
    static cairo_font_face_t* system(bool bold);
};

} // namespace platform
