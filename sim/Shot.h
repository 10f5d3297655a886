#pragma once
// A picture of what the front app's screen shows, drawn with cairo: the
// navigation bar with the page's title, the page's view tree (backgrounds,
// images, labels, buttons, scroll views, tiles with their icons and badges, the
// progress overlay with its label and bar, table rows, text fields), and the top
// alert or sheet over a dimmed screen with its title, message, field and buttons.
// It draws what the views hold; it changes nothing and calls nothing of a page.

#include <optional>
#include <string>

namespace sim {

class Shot {
public:
    static constexpr int kWidth = 768;
    static constexpr int kBarHeight = 44;
    static constexpr int kHeight = kBarHeight + 1024;

    // The current app's screen as PNG bytes.
    static std::string renderPNG();
    // Writes the picture to a file on this machine; an error text when it cannot.
    static std::optional<std::string> writePNG(const std::string& hostPath);
};

} // namespace sim
