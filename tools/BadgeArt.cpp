// Draws the badges of the settings bundle (tiles and rows) once; the PNG files it writes are
// committed under settings/resources. Build and run by hand:
//   g++ -std=c++20 tools/BadgeArt.cpp $(pkg-config --cflags --libs cairo) -o /tmp/badge-art
//   /tmp/badge-art settings/resources
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

void disc(cairo_t* cr, double side, double r, double g, double b) {
    double c = side / 2;
    cairo_arc(cr, c, c, c - 1, 0, 2 * M_PI);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill(cr);
    cairo_arc(cr, c, c, c - 2.5, 0, 2 * M_PI);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, side);
    cairo_pattern_add_color_stop_rgb(p, 0, std::fmin(1, r + 0.25), std::fmin(1, g + 0.25), std::fmin(1, b + 0.25));
    cairo_pattern_add_color_stop_rgb(p, 1, r, g, b);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

void lock(cairo_t* cr) {
    // A padlock on a red disc.
    disc(cr, 32, 0.72, 0.08, 0.08);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, 2.6);
    cairo_arc(cr, 16, 13, 4.6, M_PI, 2 * M_PI);
    cairo_line_to(cr, 20.6, 16);
    cairo_move_to(cr, 11.4, 16);
    cairo_line_to(cr, 11.4, 13);
    cairo_stroke(cr);
    cairo_rectangle(cr, 9, 15.5, 14, 9.5);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.72, 0.08, 0.08);
    cairo_arc(cr, 16, 19.2, 1.6, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_rectangle(cr, 15.3, 19.5, 1.4, 3.2);
    cairo_fill(cr);
}

void key(cairo_t* cr) {
    // A key on a blue disc: the application has a password of its own.
    disc(cr, 18, 0.10, 0.35, 0.80);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, 1.6);
    cairo_arc(cr, 6.2, 9, 2.4, 0, 2 * M_PI);
    cairo_stroke(cr);
    cairo_move_to(cr, 8.6, 9);
    cairo_line_to(cr, 14, 9);
    cairo_move_to(cr, 12.6, 9);
    cairo_line_to(cr, 12.6, 11.4);
    cairo_move_to(cr, 10.8, 9);
    cairo_line_to(cr, 10.8, 10.8);
    cairo_stroke(cr);
}

void warning(cairo_t* cr) {
    // A warning triangle with an exclamation mark.
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_move_to(cr, 15, 2);
    cairo_line_to(cr, 28.5, 27);
    cairo_line_to(cr, 1.5, 27);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 0.98, 0.80, 0.10);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0.15, 0.10, 0);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, 3);
    cairo_move_to(cr, 15, 10);
    cairo_line_to(cr, 15, 18.5);
    cairo_stroke(cr);
    cairo_arc(cr, 15, 23, 1.7, 0, 2 * M_PI);
    cairo_fill(cr);
}

void plus(cairo_t* cr) {
    // A white plus on a green disc: the "Add New Password" row's image.
    disc(cr, 29, 0.16, 0.58, 0.20);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, 3.4);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, 14.5, 8.5);
    cairo_line_to(cr, 14.5, 20.5);
    cairo_move_to(cr, 8.5, 14.5);
    cairo_line_to(cr, 20.5, 14.5);
    cairo_stroke(cr);
}

bool write(const std::string& path, int side, void (*draw)(cairo_t*)) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
    cairo_t* cr = cairo_create(s);
    draw(cr);
    cairo_destroy(cr);
    bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    std::string folder = argc > 1 ? argv[1] : ".";
    bool ok = write(folder + "/CorvaneLock2.png", 32, lock) && write(folder + "/CorvanePassword.png", 18, key) &&
              write(folder + "/CorvaneWarning.png", 30, warning) && write(folder + "/CorvanePlus.png", 29, plus);
    if (!ok) std::fprintf(stderr, "could not write the badges into %s\n", folder.c_str());
    return ok ? 0 : 1;
}
