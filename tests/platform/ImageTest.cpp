/*
 * Checks that Image::imageWithContentsOfFile decodes a PNG read through a device path and reports
 * its pixel size. It gives no image for missing, unreadable, oversized or empty files, a folder,
 * or an empty path.
 */
#include "platform/uikit/Image.h"

#include "support/TestDevice.h"

#include <cairo.h>

#include <cstdint>
#include <string>

namespace {

using corvane::testing::DeviceTest;

// Builds only a PNG signature and an IHDR chunk. The width and height are written big-endian, four
// bytes each, so 20000 becomes 00 00 4E 20.
std::string pngHeaderDeclaring(std::uint32_t width, std::uint32_t height) {
    std::string bytes = "\x89PNG\r\n\x1a\n";
    bytes += std::string("\0\0\0\x0dIHDR", 8);
    for (std::uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>((v >> shift) & 0xFF);
    bytes += std::string("\x08\x06\0\0\0", 5);
    bytes += std::string(4, '\0'); // checksum: never read, the size alone refuses it
    return bytes;
}

class ImageTest : public DeviceTest {};

TEST_F(ImageTest, DecodesAPngAndGivesNoImageForAnythingElse) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 30, 18);
    ASSERT_EQ(cairo_surface_write_to_png(surface, device.host("/var/mobile/icon.png").c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(surface);
    auto image = platform::Image::imageWithContentsOfFile("/var/mobile/icon.png");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), (platform::Size{30, 18}));

    device.writeHostFile("/var/mobile/garbage.png", "not a picture at all, just text");
    device.writeHostFile("/var/mobile/huge.png", pngHeaderDeclaring(20000, 20000));
    device.writeHostFile("/var/mobile/empty.png", "");
    // Each of these must give an empty result: a missing file, plain text, a header declaring
    // 20000 x 20000, an empty file, a folder and an empty path.
    for (const char* path : {"/var/mobile/missing.png", "/var/mobile/garbage.png", "/var/mobile/huge.png",
                             "/var/mobile/empty.png", "/var/mobile", ""})
        EXPECT_FALSE(platform::Image::imageWithContentsOfFile(path)) << path;
}

} // namespace
