#pragma once
// What a person's pointer means on the screen, resolved through the platform's
// views so that the web page holds no product logic: the command line a drag
// stands for (a row moved by its reorder handle, else the page scrolled), a tap
// on a table row's editing controls, and the name a tap may be recorded by.
// Points are the screen's (ScreenLayout), bars included.

#include "platform/uikit/Geometry.h"

#include <optional>
#include <string>

namespace sim {

class Gestures {
public:
    // The command line for a drag from one point to another: `move "ROW" to
    // SECTION ROW` when it starts on a row's reorder handle, else `scroll
    // down|up POINTS`. An error text in error when the drag means nothing.
    static std::optional<std::string> dragLine(platform::Point from, platform::Point to, std::string* error);

    // A tap on a row's delete control (shows or hides its confirmation button)
    // or on the confirmation button (deletes the row). False when the point is
    // on neither; row names the row, and confirmed says the row was deleted.
    static bool tapTableControl(platform::Point point, std::string* row, bool* confirmed);

    // The command line that does what a tap at the point does, by the name of
    // what is there (`press "Enter"`, `tap "Photos"`, `back`, `open`), when a
    // name reaches the same thing; none when only the point says it.
    static std::optional<std::string> namedTap(platform::Point point);

    // A word as a command line holds it: bare when it can stand so, else quoted.
    static std::string quoted(const std::string& word);
};

} // namespace sim
