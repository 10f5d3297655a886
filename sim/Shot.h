#pragma once
// A picture of what the front app's screen shows, drawn with cairo at the
// screen's size in points (ScreenLayout says where what lies): the status bar,
// in Settings the column of the Settings list, the navigation bar with the
// page's title, the page's view tree (backgrounds, images, labels, buttons,
// scroll views, tiles with their icons and badges, the progress overlay with its
// label and bar, table rows, text fields), and the top alert or sheet over a
// dimmed screen with its title, message, field and buttons.
// It draws what the views hold; it changes nothing and calls nothing of a page.

#include "platform/uikit/Geometry.h"

#include <optional>
#include <string>
#include <vector>

typedef struct _cairo cairo_t;

namespace platform {
class PromptView;
}

namespace sim {

class Shot {
public:
    // The current app's screen as PNG bytes.
    static std::string renderPNG();
    // Draws the current app's screen into a context the screen's size in points
    // (ScreenLayout::current().screen); what renderPNG encodes.
    static void draw(cairo_t* cr);
    // Writes the picture to a file on this machine; an error text when it cannot.
    static std::optional<std::string> writePNG(const std::string& hostPath);

    // Sizes as the picture draws them, for ScreenLayout to place touches by.
    static double barButtonWidth(const std::string& title);
    // An alert's or sheet's box, sized around its contents.
    static platform::Size promptSize(platform::PromptView& prompt);
    // Its buttons, by index, in the box's coordinates.
    static std::vector<platform::Rect> promptButtons(platform::PromptView& prompt);
};

} // namespace sim
