// The drawing context of views that draw themselves: operations recorded in the
// view's coordinates with the fill colour of the moment, text cut to its width
// with an ellipsis, and a cairo rendering of what was recorded.

#include "platform/foundation/AppContext.h"
#include "platform/uikit/DrawingContext.h"
#include "platform/uikit/View.h"
#include "support/TestDevice.h"

#include <cairo.h>

namespace corvane::testing {
namespace {

using namespace platform;

class Painter : public View {
public:
    using View::View;
    void drawRect(Rect rect) override {
        DrawingContext* context = UIGraphicsGetCurrentContext();
        ASSERT_NE(context, nullptr);
        context->setFillColor(Color{1, 0, 0, 1});
        context->fillRect(rect);
        context->setFillColor(Color::white());
        context->drawText(text, {4, 2}, width, Font::boldSystemFontOfSize(20), LineBreakMode::TailTruncation);
        context->drawImage(nullptr, Point{0, 0}); // no image draws nothing
    }
    std::string text = "Photos";
    double width = 200;
};

TEST(DrawingContextTest, RecordsWhatTheViewDrawsWithTheColourOfTheMoment) {
    Painter view(Rect{10, 10, 100, 44});
    EXPECT_EQ(UIGraphicsGetCurrentContext(), nullptr);
    EXPECT_TRUE(view.needsDisplay());
    auto drawing = DrawingContext::record(view);
    EXPECT_EQ(UIGraphicsGetCurrentContext(), nullptr) << "only current while the view draws";
    EXPECT_FALSE(view.needsDisplay());
    ASSERT_EQ(drawing.operations().size(), 2u);
    const auto& fill = drawing.operations()[0];
    EXPECT_EQ(fill.kind, DrawingContext::Operation::Kind::FillRect);
    EXPECT_EQ(fill.rect, (Rect{0, 0, 100, 44}));
    EXPECT_EQ(fill.color, (Color{1, 0, 0, 1}));
    const auto& text = drawing.operations()[1];
    EXPECT_EQ(text.kind, DrawingContext::Operation::Kind::Text);
    EXPECT_EQ(text.color, Color::white());
    EXPECT_EQ(text.shownText, "Photos");

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 100, 44);
    cairo_t* cr = cairo_create(surface);
    drawing.render(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const unsigned char* px = cairo_image_surface_get_data(surface) + 40 * cairo_image_surface_get_stride(surface);
    EXPECT_EQ(px[2], 255); // red, in the corner the text leaves alone
    EXPECT_EQ(px[1], 0);
    cairo_surface_destroy(surface);
}

TEST(DrawingContextTest, TextLongerThanItsWidthEndsInAnEllipsis) {
    Font font = Font::boldSystemFontOfSize(20);
    const std::string name = "Extraordinarily Long Application Name";
    for (double width : {179.0, 157.0, 155.0, 100.0}) {
        std::string shown = DrawingContext::fitText(name, font, width, LineBreakMode::TailTruncation);
        EXPECT_LE(DrawingContext::textWidth(shown, font), width);
        EXPECT_EQ(shown.substr(shown.size() - 3), "\xE2\x80\xA6");
        EXPECT_EQ(name.rfind(shown.substr(0, shown.size() - 3), 0), 0u) << "the start of the name is kept";
        // One more character would not fit.
        std::string longer = name.substr(0, shown.size() - 3 + 1) + "\xE2\x80\xA6";
        EXPECT_GT(DrawingContext::textWidth(longer, font), width);
    }
    EXPECT_EQ(DrawingContext::fitText("Mail", font, 179, LineBreakMode::TailTruncation), "Mail");
    EXPECT_EQ(DrawingContext::fitText("Mail", font, 1, LineBreakMode::TailTruncation), "");
    // Characters of several bytes are never cut in half.
    std::string shown = DrawingContext::fitText("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", font, 40,
                                                LineBreakMode::TailTruncation);
    EXPECT_EQ((shown.size() - 3) % 2, 0u);
}

} // namespace
} // namespace corvane::testing
