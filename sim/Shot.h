#pragma once
// A picture of what the front app's screen shows, drawn with cairo at the
// screen's size in points (ScreenLayout says where what lies): the status bar,
// in Settings the column of the Settings list, the navigation bar with the
// page's title, the page's view tree (backgrounds, images, labels, buttons,
// scroll views, tiles with their icons and badges, the progress overlay with its
// label and bar, table rows, text fields), and the top alert or sheet over a
// dimmed screen with its title, message, field and buttons.
// It draws what the views hold; it changes nothing and calls nothing of a page.
// The same drawing lists what it drew (frames): one element per thing a person
// sees, its text exactly as drawn and its frame on the screen, so the geometry
// that is drawn is the geometry that is listed and tapped.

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
    // One visible element as drawn: its kind (row, switch, field, button, tile,
    // label, header, title, hud, alert, sheet), its text as drawn ("…" where it
    // was cut), its state words (on, off, selected, editing, placeholder, the
    // marks of a tile) and its whole frame in screen points, of which at least a
    // part is in sight.
    struct Element {
        std::string kind;
        std::string text;
        std::string state;
        platform::Rect frame;
    };
    // What the current app's screen shows, in drawing order (back to front).
    static std::vector<Element> frames();
    // One element as the `frames` command prints it: KIND "TEXT" [STATE] X Y W H.
    static std::string describe(const Element& element);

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
