/*
 * Works out the geometry of the app in front from the shared Application and the name of the
 * current AppContext, and routes touches and targets through that geometry. current() fills in the
 * frames; the accessors derive from them the bars, the Settings entry row and the prompt's centred
 * box. targets lists named things where they are drawn. tap sends a point through the same frames
 * in a fixed order (prompt, status bar, form sheet, list column, navigation bar, page content) and
 * hands it to Automation, or returns an error text.
 */
#include "sim/ScreenLayout.h"

#include "platform/automation/Automation.h"
#include "platform/foundation/AppContext.h"
#include "platform/preferences/RootController.h"
#include "platform/preferences/SetupController.h"
#include "platform/preferences/SpecifierCell.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/BarButtonItem.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/PromptView.h"
#include "platform/uikit/ViewController.h"
#include "sim/ScreenText.h"
#include "sim/SettingsHost.h"
#include "sim/Shot.h"

namespace sim {

using namespace platform;

namespace {

// The apps, as their contexts are named on the device.
constexpr const char* kSettingsApp = "Settings";
constexpr const char* kHomeScreenApp = "SpringBoard";

// The Settings app's own list: the bottom of its root navigation stack.
ViewController* settingsListOf(Application& app) {
    // Null when the root is not a navigation controller or its stack is empty.
    auto* navigation = dynamic_cast<NavigationController*>(app.rootViewController().get());
    if (!navigation || navigation->viewControllers().empty()) return nullptr;
    return navigation->viewControllers().front().get();
}

// Turns a screen point into coordinates relative to the given origin.
Point minus(Point p, Point origin) { return {p.x - origin.x, p.y - origin.y}; }

// Automation's last error becomes the error text that tap returns.
std::optional<std::string> automationFailed() { return Automation::lastError(); }

} // namespace

ScreenLayout ScreenLayout::current() {
    Application& app = Application::shared();
    ScreenLayout layout;
    bool landscape = isLandscape(app.statusBarOrientation());
    layout.screen = landscape ? Size{1024, 768} : Size{768, 1024};
    const double below = layout.screen.height - kStatusBarHeight;
    layout.page = app.visibleViewController();
    // Only the Settings context is laid out as a split view.
    if (AppContext::current().name() == kSettingsApp) {
        layout.splitView = true;
        layout.master = Rect{0, kStatusBarHeight, kMasterWidth, below};
        // The pane takes the width left beside the column; with the widths the header gives, 768 −
        // 320 = 448 in portrait.
        layout.detail = Rect{kMasterWidth, kStatusBarHeight, layout.screen.width - kMasterWidth, below};
        // The Settings list is the column; the pane shows the pages of the open entry.
        if (layout.page && layout.page == settingsListOf(app)) layout.page = nullptr;
        ViewController* root = app.rootViewController().get();
        if (root && root->presentedViewController()) {
            // The old pane is kept as paneBehind for drawing, and detail becomes the form sheet,
            // so everything derived below follows the sheet.
            layout.formSheet = true;
            layout.paneBehind = layout.detail;
            layout.pageBehind = root->visibleChild();
            if (layout.pageBehind == settingsListOf(app)) layout.pageBehind = nullptr;
            layout.detail = SetupController::formSheetFrame();
        }
    } else {
        layout.detail = Rect{0, kStatusBarHeight, layout.screen.width, below};
    }
    // The home screen alone has no navigation bar, so its content starts right under the status
    // bar.
    layout.hasNavigationBar = AppContext::current().name() != kHomeScreenApp;
    double bar = layout.hasNavigationBar ? kNavigationBarHeight : 0;
    layout.content = Rect{layout.detail.x, layout.detail.y + bar, layout.detail.width, layout.detail.height - bar};
    return layout;
}

Rect ScreenLayout::navigationBar() const {
    // With no bar the height is zero, so the bar's frame contains no point and tap never routes a
    // point to it.
    return {detail.x, detail.y, detail.width, hasNavigationBar ? kNavigationBarHeight : 0};
}

Rect ScreenLayout::masterNavigationBar() const { return {master.x, master.y, master.width, kNavigationBarHeight}; }

Rect ScreenLayout::masterContent() const {
    return {master.x, master.y + kNavigationBarHeight, master.width, master.height - kNavigationBarHeight};
}

Rect ScreenLayout::settingsEntry() const {
    if (!splitView) return {};
    Rect column = masterContent();
    // The row is inset 10 points on each side, lies 20 points below the column's bar and is 44
    // points tall.
    return {column.x + 10, column.y + 20, column.width - 20, 44};
}

std::vector<ScreenLayout::BarButton> ScreenLayout::barButtons() const {
    std::vector<BarButton> buttons;
    if (!page || !hasNavigationBar) return buttons;
    const NavigationItem& item = page->navigationItem();
    Rect bar = navigationBar();
    auto add = [&](const std::string& title, bool right, bool isBack) {
        double w = Shot::barButtonWidth(title);
        // A right button ends 8 points from the bar's right edge and a left one starts 8 points
        // in; each is 28 tall and sits 8 below the bar's top.
        double x = right ? bar.x + bar.width - 8 - w : bar.x + 8;
        buttons.push_back(BarButton{Rect{x, bar.y + 8, w, 28}, title, isBack});
    };
    NavigationController* navigation = page->navigationController();
    // A page's own left item takes the place of the back button.
    if (item.leftBarButtonItem)
        add(item.leftBarButtonItem->title, false, false);
    else if (navigation && navigation->viewControllers().size() > 1 && navigation->topViewController().get() == page) {
        // In the split view the Settings list stands in its column: the entry's
        // first page has nothing to go back to in its pane.
        bool backToList = splitView && navigation->viewControllers().size() == 2 &&
                          navigation->viewControllers().front().get() == settingsListOf(Application::shared());
        if (!backToList) add("Back", false, true);
    }
    // A right item is added whatever was done on the left.
    if (item.rightBarButtonItem) add(item.rightBarButtonItem->title, true, false);
    return buttons;
}

std::optional<Rect> ScreenLayout::promptFrame() const {
    auto prompt = Application::shared().topPrompt();
    if (!prompt) return std::nullopt;
    Size size = Shot::promptSize(*prompt);
    // The box is centred on the whole screen, split view or not.
    return Rect{(screen.width - size.width) / 2, (screen.height - size.height) / 2, size.width, size.height};
}

std::vector<Rect> ScreenLayout::promptButtonFrames() const {
    auto prompt = Application::shared().topPrompt();
    auto box = promptFrame();
    if (!prompt || !box) return {};
    auto frames = Shot::promptButtons(*prompt);
    // Shot gives button frames relative to the prompt's box; they are moved into screen points
    // here.
    for (auto& f : frames) {
        f.x += box->x;
        f.y += box->y;
    }
    return frames;
}

std::vector<ScreenLayout::Target> ScreenLayout::targets() const {
    std::vector<Target> found;
    auto prompt = Application::shared().topPrompt();
    // While a prompt is up, only its buttons are listed; index i pairs each frame with
    // buttonTitleAtIndex(i).
    if (prompt) {
        auto frames = promptButtonFrames();
        for (std::size_t i = 0; i < frames.size(); ++i)
            found.push_back(Target{prompt->buttonTitleAtIndex(static_cast<int>(i)), frames[i]});
        return found;
    }
    for (const auto& button : barButtons()) found.push_back(Target{button.title, button.frame});
    // The entry row is listed only when no form sheet covers the split view.
    if (splitView && !formSheet) found.push_back(Target{SettingsHost::kEntryLabel, settingsEntry()});
    // When the page's view is not loaded, only the bar buttons and the entry are returned.
    if (!page || !page->isViewLoaded()) return found;
    auto root = page->view();
    auto add = [&](const std::string& name, View& view) {
        Point at = view.convertToRoot({0, 0});
        // The view's origin is converted to root-view coordinates and then offset by content's
        // origin; views whose centre falls outside content, such as rows scrolled away, and views
        // with no name are left out.
        Rect frame{content.x + at.x, content.y + at.y, view.frame().width, view.frame().height};
        Point centre{frame.x + frame.width / 2, frame.y + frame.height / 2};
        if (!name.empty() && content.contains(centre)) found.push_back(Target{name, frame});
    };
    ScreenText::forEachVisibleView(*root, [&](View& view) {
        if (auto* cell = dynamic_cast<SpecifierCell*>(&view)) {
            // The cell is named by its title label, and the label rule below is not applied to it.
            add(cell->titleLabel().text(), *cell);
            return;
        }
        // A label that takes touches names its container (a tile, a button); one
        // that takes none (a group's header, a row's title) names nothing to point at.
        auto* label = dynamic_cast<Label*>(&view);
        if (!label || !label->isUserInteractionEnabled()) return;
        View* parent = label->superview();
        // A label placed directly in the root view uses its own frame.
        add(label->text(), parent && parent != root.get() ? *parent : *label);
    });
    return found;
}

std::optional<std::string> ScreenLayout::tap(Point point, const OpenEntry& openEntry) const {
    // The error names the screen's size, for example "768 x 1024".
    if (point.x < 0 || point.y < 0 || point.x >= screen.width || point.y >= screen.height)
        return "the point lies off the screen (" + std::to_string(int(screen.width)) + " x " +
               std::to_string(int(screen.height)) + ")";
    // A prompt takes every touch on the screen; a point on one of its buttons presses that button
    // by index.
    if (auto box = promptFrame()) {
        auto buttons = promptButtonFrames();
        for (std::size_t i = 0; i < buttons.size(); ++i)
            if (buttons[i].contains(point)) {
                if (!Automation::pressButton(static_cast<int>(i))) return automationFailed();
                return std::nullopt;
            }
        // Elsewhere the prompt takes the touch: a view it holds, or the prompt itself.
        if (!Automation::tapPoint(minus(point, box->origin()))) return automationFailed();
        return std::nullopt;
    }
    if (point.y < kStatusBarHeight) return "the status bar takes no touches";
    // While a form sheet is up, points outside it are refused, including those on the split view
    // behind it.
    if (formSheet && !detail.contains(point)) return "outside the form sheet in front nothing takes touches";
    // In the list's column only the entry row responds, and only through the openEntry callback.
    if (splitView && master.contains(point)) {
        if (!settingsEntry().contains(point)) return "nothing takes touches there";
        if (!openEntry) return "the Settings list takes no touches here";
        return openEntry();
    }
    if (!page) return "nothing takes touches there";
    if (navigationBar().contains(point)) {
        for (const auto& button : barButtons())
            if (button.frame.contains(point)) {
                // The back button goes through Automation::back; other buttons are found by their
                // title.
                bool done = button.isBack ? Automation::back() : Automation::tapBarButton(button.title);
                if (!done) return automationFailed();
                return std::nullopt;
            }
        return "nothing takes touches there";
    }
    // The point, made relative to content's origin, is hit tested in the page's view.
    if (!Automation::tapPoint(minus(point, content.origin()))) return automationFailed();
    return std::nullopt;
}

} // namespace sim
