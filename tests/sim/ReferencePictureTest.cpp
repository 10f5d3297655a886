// The key screens of the walk-through, drawn by `shot`, against reference
// pictures kept in tests/reference/. A picture holds when no more than a few
// pixels differ by more than a small tolerance; otherwise the test writes
// NAME.actual.png and NAME.diff.png (the reference greyed, the differing
// pixels red) beside the reference. After a person has looked at them,
// scripts/accept-pictures.sh makes the actual pictures the new references.

#include "support/DriverScriptTest.h"
#include "support/SimScripts.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace corvane::testing {
namespace {

// A channel may differ by this much (of 255) without the pixel counting as
// changed; the picture holds while at most one pixel in 2,000 changed.
constexpr int kChannelTolerance = 24;
constexpr double kChangedShare = 0.0005;

struct Case {
    const char* name;
    bool landscape;
    const char* script; // after the first setup (empty: before it)
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// Each screen from a fresh device, as a person reaches it.
const Case kCases[] = {
    {"setup-form", false, "open\nwait 2\ntap \"Setup\"\nwait 0.5\nfill 1 \"blue\"\n"},
    {"home-page", false, "@setup"},
    {"grid-with-badges", false,
     "@setup\ntap \"All Applications\"\nwait 2\ntap \"Photos\"\npress \"Lock\"\ntap \"Notes\"\npress \"Lock\"\nwait 1\n"},
    {"locked-list-editing", false,
     "@setup\ntap \"All Applications\"\nwait 2\ntap \"Photos\"\npress \"Lock\"\ntap \"Notes\"\npress \"Lock\"\nwait 1\nback\n"
     "tap \"All Locked Applications\"\n"},
    {"custom-passwords-two-groups", false,
     "@setup\ntap \"All Applications\"\nwait 2\ntap \"Photos\"\npress \"Lock\"\ntap \"Notes\"\npress \"Lock\"\nwait 1\nback\n"
     "tap \"Custom Passwords\"\nwait 0.1\ntype \"1234\"\npress \"Enter\"\nwait 0.2\ntap \"Add New Password\"\ntype \"5678\"\n"
     "press \"Create\"\nwait 0.2\nmove \"Photos\" to 1 0\n"},
    {"hide-page", false, "@setup\ntap \"Hide Applications\"\nwait 1.5\npress \"Dismiss\"\ntap \"Notes\"\npress \"Hide\"\nwait 1\n"},
    {"launch-page-empty", false, "@setup\ntap \"Launch Hidden Apps\"\n"},
    // All black around the prompt: the guard's own backdrop hides the picker
    // and the status bar behind it, so no photo shows while it asks.
    {"guard-prompt", false,
     "@setup\ntap \"All Applications\"\nwait 2\ntap \"Photos\"\npress \"Lock\"\nwait 1\nback\napp Photos\npick library\n"},
    {"home-page-landscape", true, "@setup"},
    {"grid-with-badges-landscape", true,
     "@setup\ntap \"All Applications\"\nwait 2\ntap \"Photos\"\npress \"Lock\"\ntap \"Notes\"\npress \"Lock\"\nwait 1\n"},
    {"locked-list-editing-landscape", true,
     "@setup\ntap \"All Applications\"\nwait 2\ntap \"Photos\"\npress \"Lock\"\ntap \"Notes\"\npress \"Lock\"\nwait 1\nback\n"
     "tap \"All Locked Applications\"\n"},
};

struct Surface {
    cairo_surface_t* s = nullptr;
    explicit Surface(const std::string& path) : s(cairo_image_surface_create_from_png(path.c_str())) {}
    ~Surface() { cairo_surface_destroy(s); }
    bool ok() const { return cairo_surface_status(s) == CAIRO_STATUS_SUCCESS; }
    int width() const { return cairo_image_surface_get_width(s); }
    int height() const { return cairo_image_surface_get_height(s); }
    const unsigned char* pixel(int x, int y) const {
        return cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s) + x * 4;
    }
};

// The reference greyed and faded, with every changed pixel red.
void writeDiff(const Surface& reference, const Surface& actual, const std::string& path) {
    int w = actual.width(), h = actual.height();
    cairo_surface_t* diff = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_surface_flush(diff);
    unsigned char* data = cairo_image_surface_get_data(diff);
    int stride = cairo_image_surface_get_stride(diff);
    bool sameSize = reference.ok() && reference.width() == w && reference.height() == h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned char* a = actual.pixel(x, y);
            unsigned char* d = data + y * stride + x * 4;
            bool changed = !sameSize;
            int grey = (a[0] + a[1] + a[2]) / 3;
            if (sameSize) {
                const unsigned char* r = reference.pixel(x, y);
                for (int c = 0; c < 4; ++c) changed = changed || std::abs(a[c] - r[c]) > kChannelTolerance;
                grey = (r[0] + r[1] + r[2]) / 3;
            }
            unsigned char faded = static_cast<unsigned char>(160 + grey * 95 / 255);
            d[0] = changed ? 0 : faded;
            d[1] = changed ? 0 : faded;
            d[2] = changed ? 255 : faded;
            d[3] = 255;
        }
    cairo_surface_mark_dirty(diff);
    cairo_surface_write_to_png(diff, path.c_str());
    cairo_surface_destroy(diff);
}

class ReferencePictureTest : public DriverScriptTest, public ::testing::WithParamInterface<Case> {};

TEST_P(ReferencePictureTest, TheScreenLooksAsTheReference) {
    const Case& c = GetParam();
    auto driver = makeDriver();
    std::string script = c.landscape ? "rotate landscape\n" : "";
    std::string steps = c.script;
    if (steps.rfind("@setup", 0) == 0) script += std::string(kFirstSetupScript) + steps.substr(6) + "\n";
    else script += steps;
    ASSERT_EQ(run(*driver, script, {"ERROR"}), "");

    namespace fs = std::filesystem;
    const fs::path folder = CORVANE_REFERENCE_DIR;
    const std::string name = c.name;
    const std::string shot = (fs::path(device.root()) / (name + ".png")).string();
    ASSERT_EQ(run(*driver, "shot \"" + shot + "\"\n", {"shot:", "ERROR"}), "shot: " + shot + "\n");
    run(*driver, "background\n", {""});

    Surface actual(shot), reference((folder / (name + ".png")).string());
    ASSERT_TRUE(actual.ok());
    long changed = 0;
    bool sameSize = reference.ok() && reference.width() == actual.width() && reference.height() == actual.height();
    if (sameSize) {
        cairo_surface_flush(actual.s);
        cairo_surface_flush(reference.s);
        for (int y = 0; y < actual.height(); ++y)
            for (int x = 0; x < actual.width(); ++x) {
                const unsigned char *a = actual.pixel(x, y), *r = reference.pixel(x, y);
                for (int k = 0; k < 4; ++k)
                    if (std::abs(a[k] - r[k]) > kChannelTolerance) {
                        ++changed;
                        break;
                    }
            }
    }
    const double allowed = kChangedShare * actual.width() * actual.height();
    const bool holds = sameSize && changed <= allowed;
    const fs::path actualPath = folder / (name + ".actual.png"), diffPath = folder / (name + ".diff.png");
    std::error_code ignored;
    if (holds) {
        fs::remove(actualPath, ignored);
        fs::remove(diffPath, ignored);
        return;
    }
    fs::copy_file(shot, actualPath, fs::copy_options::overwrite_existing, ignored);
    writeDiff(reference, actual, diffPath.string());
    ADD_FAILURE() << name << ": "
                  << (!reference.ok() ? "no reference picture yet"
                      : !sameSize     ? "the picture's size changed"
                                      : std::to_string(changed) + " pixels changed, more than " + std::to_string(long(allowed)))
                  << "; see " << actualPath.string() << " and " << diffPath.string()
                  << ", and run scripts/accept-pictures.sh once they look right";
}

INSTANTIATE_TEST_SUITE_P(KeyScreens, ReferencePictureTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p) name += *p == '-' ? '_' : *p;
                             return name;
                         });

} // namespace
} // namespace corvane::testing
