/*
 * Encodes a cairo ARGB32 image surface as an 8-bit RGB PNG held in a std::string. libpng writes
 * through appendBytes into that string. Each cairo row is handed over as it lies in memory, and
 * libpng drops the fourth byte of every pixel, reordering channels on little-endian hosts.
 */
#include "sim/web/FastPng.h"

#include <cairo.h>
#include <png.h>

#include <csetjmp>

namespace sim {

namespace {

// libpng's write callback. The io pointer is the std::string given to png_set_write_fn, so every
// chunk libpng emits is appended to the answer.
void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

void flushNothing(png_structp) {}

} // namespace

std::string FastPng::encode(cairo_surface_t* surface) {
    if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32)
        return {};
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    unsigned char* pixels = cairo_image_surface_get_data(surface);
    if (!pixels || width <= 0 || height <= 0) return {};

    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    // libpng reports errors by longjmp back to this point; the partial output is dropped and an
    // empty string returned.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, appendBytes, flushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_write_info(png, info);
    // cairo keeps a pixel as one native-endian 32-bit word: B, G, R, A in memory here.
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    png_set_bgr(png);
    // Each B, G, R, A pixel has its fourth byte, the alpha, stripped.
    png_set_filler(png, 0, PNG_FILLER_AFTER);
#else
    // On big-endian hosts the bytes lie as A, R, G, B, so the leading byte goes and no swap is
    // needed.
    png_set_filler(png, 0, PNG_FILLER_BEFORE);
#endif
    // Rows start stride bytes apart, and stride may exceed width × 4, so each row is addressed by
    // the surface's own stride.
    for (int y = 0; y < height; ++y) png_write_row(png, pixels + static_cast<std::ptrdiff_t>(y) * stride);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

} // namespace sim
