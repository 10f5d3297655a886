#include "platform/uikit/FontFace.h"

#include <cairo.h>
#include <dlfcn.h>

#include <cstdlib>

namespace platform {

namespace {

constexpr const char* kFamily = "DejaVu Sans";
cairo_font_face_t* faces[2] = {nullptr, nullptr};

// At exit the faces go, and with them what cairo and the font configuration
// gathered for them, so that nothing they hold is left behind as lost memory.
void releaseFonts() {
    for (auto*& face : faces) {
        if (face) cairo_font_face_destroy(face);
        face = nullptr;
    }
    cairo_debug_reset_static_data();
    // Found at run time: cairo brings the font configuration library along.
    using Fini = void (*)();
    if (auto fini = reinterpret_cast<Fini>(::dlsym(RTLD_DEFAULT, "FcFini"))) fini();
}

} // namespace

cairo_font_face_t* FontFace::system(bool bold) {
    static const bool made = [] {
        faces[0] = cairo_toy_font_face_create(kFamily, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        faces[1] = cairo_toy_font_face_create(kFamily, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
        std::atexit(releaseFonts);
        return true;
    }();
    (void)made;
    return faces[bold ? 1 : 0];
}

} // namespace platform
