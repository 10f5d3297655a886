#pragma once
// Where things lie on the tablet's screen, in the screen's points with the bars
// included: the one coordinate system of `shot`, of `tap X Y` and of a click on
// the web page. The screen is 768 x 1024 in portrait and 1024 x 768 in
// landscape, with the status bar on top. Settings is a split view: the list of
// settings in a column on the left, the pages of the open entry in the detail
// pane beside it (448 points wide in portrait, 704 in landscape), which is the
// width the bundle's pages lay themselves out for. A page presented modally in
// Settings (a setup host) is a form sheet of 540 x 620 centred on the screen,
// over the dimmed split view. The other apps show their page over the whole
// width, under a navigation bar; the home screen has none.

#include "platform/preferences/RootController.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/Geometry.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class PromptView;
class ViewController;
} // namespace platform

namespace sim {

class ScreenLayout {
public:
    static constexpr double kStatusBarHeight = platform::Screen::kStatusBarHeight;
    static constexpr double kNavigationBarHeight = platform::Screen::kNavigationBarHeight;
    static constexpr double kMasterWidth = platform::RootController::kListColumnWidth;

    // A button of a navigation bar as it is drawn: "Back" is the back button.
    struct BarButton {
        platform::Rect frame;
        std::string title;
        bool isBack = false;
    };

    // The layout of the app in front at its current orientation.
    static ScreenLayout current();

    platform::Size screen;
    bool splitView = false;
    // The home screen has none: its icons lie right under the status bar.
    bool hasNavigationBar = true;
    // The Settings list's column under the status bar, its bar included (empty outside Settings).
    platform::Rect master;
    // The pane of the pages under the status bar, its navigation bar included.
    platform::Rect detail;
    // Where the page's view starts: the pane under its navigation bar.
    platform::Rect content;
    // The page the detail pane shows; null when none (Settings with its list only).
    platform::ViewController* page = nullptr;
    // A modal page in Settings: `detail` is then the form sheet (its bar
    // included), and the pane under it shows `pageBehind`, drawn only.
    bool formSheet = false;
    platform::Rect paneBehind;
    platform::ViewController* pageBehind = nullptr;

    platform::Rect navigationBar() const;
    platform::Rect masterNavigationBar() const;
    platform::Rect masterContent() const;
    // The Corvane Lite entry's row in the Settings list's column (split view only).
    platform::Rect settingsEntry() const;
    // The bar buttons of the detail pane's page, where they are drawn.
    std::vector<BarButton> barButtons() const;

    // The top alert's or sheet's box on the screen, sized around its contents.
    std::optional<platform::Rect> promptFrame() const;
    // The boxes of its buttons on the screen, by index.
    std::vector<platform::Rect> promptButtonFrames() const;

    // Something a person can point at, by the text it shows, where it is drawn.
    struct Target {
        std::string name;
        platform::Rect frame;
    };
    // While a prompt is up its buttons only; else the bar buttons, the Settings
    // entry and every labelled item of the page that takes touches (rows, tiles,
    // buttons), with the frame of the label's container.
    std::vector<Target> targets() const;

    // A touch at a point of the screen, through what is drawn there: a button of
    // the top prompt (pressed), a view the prompt holds, a bar button, the page's
    // view (hit tested) or the Settings list's entry (openEntry, which the Settings
    // app does). An error text when nothing there takes the touch; nothing
    // changes then.
    using OpenEntry = std::function<std::optional<std::string>()>;
    std::optional<std::string> tap(platform::Point point, const OpenEntry& openEntry) const;
};

} // namespace sim
