// Icons of a page: twenty records naming one large PNG decode it once, what is
// kept is what 72 points need, and a page's decoded pixels stay bounded
// however many large icons its catalogue names.

#include "settings/grid/IconCache.h"
#include "settings/grid/TileGrid.h"
#include "reliability/Child.h"
#include "support/TestDevice.h"

#include <cairo.h>
#include <filesystem>
#include <gtest/gtest.h>

namespace corvane::testing {
namespace {

class IconMemoryTest : public DeviceTest {};

// Writes a fully transparent square ARGB32 PNG that is side pixels on each edge.
void writePng(const std::string& hostPath, int side) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
    ASSERT_EQ(cairo_surface_write_to_png(s, hostPath.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(s);
}

TEST_F(IconMemoryTest, OneLargeIconNamedByManyRecordsIsDecodedOnceAtTileSize) {
    writePng(device.host("/large.png"), 2048);
    // A second path that reaches the same file through a link. The cache must see through it for
    // the decode count of one to hold.
    std::filesystem::create_symlink(device.host("/large.png"), device.host("/alias.png"));
    IconCache icons;
    std::shared_ptr<platform::Image> first;
    for (int i = 0; i < 20; ++i) {
        // Odd iterations ask for the alias and even ones for the real path, ten of each.
        auto image = icons.icon(i % 2 ? "/alias.png" : "/large.png");
        ASSERT_TRUE(image);
        if (!first) first = image;
        EXPECT_EQ(image, first) << "one decoded copy for the page";
    }
    EXPECT_EQ(icons.decodedFiles(), 1u);
    EXPECT_LE(first->size().width, IconCache::kMaxSide);
    // A 2048-pixel square kept at kMaxSide on each edge occupies exactly kMaxSide squared pixels.
    EXPECT_EQ(icons.decodedPixels(), std::size_t(IconCache::kMaxSide) * IconCache::kMaxSide);
}

TEST_F(IconMemoryTest, APagesDecodedIconPixelsAreBounded) {
    constexpr int kFiles = 420;
    std::filesystem::create_directories(device.host("/icons"));
    writePng(device.host("/icons/0.png"), 300);
    // Makes 420 distinct files with identical 300 × 300 contents.
    for (int i = 1; i < kFiles; ++i)
        std::filesystem::copy_file(device.host("/icons/0.png"), device.host("/icons/" + std::to_string(i) + ".png"));
    IconCache icons;
    int shown = 0;
    // Each non-null icon adds one through the bool conversion.
    for (int i = 0; i < kFiles; ++i) shown += icons.icon("/icons/" + std::to_string(i) + ".png") != nullptr;
    EXPECT_LE(icons.decodedPixels(), IconCache::kMaxPagePixels);
    // The page bound admits exactly 400 of these equal icons. The remaining 20 come back null.
    EXPECT_EQ(shown, 400) << "icons up to the bound, none past it";
    recordResult("icon memory of a page", std::to_string(kFiles) + " distinct 300 x 300 icons and 20 records of one 2048 x 2048",
                 0, 0, 0);
}

} // namespace
} // namespace corvane::testing
