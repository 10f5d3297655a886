#pragma once
// A person's hands on the current app: what the simulator's driver and the tests
// do in place of fingers. Every action goes through the same paths a touch or a
// key takes on the device: typed keys pass the field delegate's check one by one,
// a press on a prompt's button runs its handler and then closes it, taps are hit
// tested, and nothing behind an open alert or sheet can be reached.
//
// Each action answers whether it could be done; lastError() says why not.
// Something named (a row, a switch, a field, a tile) that lies outside the
// visible part of its page is first scrolled into sight, as a person would.

#include "platform/uikit/Geometry.h"

#include <memory>
#include <string>

namespace platform {

class ListController;
class PromptView;
class ScrollView;
class TableView;
class TableViewCell;
class TextField;
class View;
class ViewController;
struct IndexPath;

class Automation {
public:
    // ---- What is on the screen of the current app
    // The alert or sheet on top, or null.
    static std::shared_ptr<PromptView> topPrompt();
    // The page a person sees (under any prompt).
    static ViewController* visiblePage();
    static ListController* visibleList();
    // Where typed keys go: the top alert's text field, else the edited row's field.
    static std::shared_ptr<TextField> focusedField();

    // ---- Keys
    // Types the text character by character into the focused field.
    static bool typeText(const std::string& text);
    // The Return key in the edited row's field.
    static bool pressReturn();

    // ---- Prompts
    static bool pressButton(int index);
    // The first button with exactly that title.
    static bool pressButton(const std::string& title);

    // ---- Taps on the visible page
    // The first that matches, in this order: a navigation-bar button of that
    // title, a row by label or identifier, a label's container (tapLabelContainer).
    static bool tap(const std::string& text);
    static bool tapBarButton(const std::string& title);
    static bool tapRow(const std::string& labelOrIdentifier);
    // Finds a label with exactly that text in the visible page's views and taps
    // the centre of the label's parent through hit testing.
    static bool tapLabelContainer(const std::string& text);
    // Taps the centre of the view through hit testing of the tree it is in (the
    // visible page's view, or the top prompt).
    static bool tapView(View& view);
    // Taps a table row of the visible page by its text (the first that has it).
    static bool tapTableRow(const std::string& text);
    // Taps a point: in the top prompt's coordinates while a prompt is up, else in
    // the visible page's view.
    static bool tapPoint(Point point);
    // A person puts a switch row in a position (a row by label or identifier).
    static bool setSwitch(const std::string& labelOrIdentifier, bool on);
    // Sets the text of the n-th editable text row of the visible page (from 1, in
    // display order), as if the row had been edited and left.
    static bool fillTextRow(int n, const std::string& text);
    // The back button of the navigation bar.
    static bool back();

    // ---- Tables and scrolling
    // The first row of the visible page's tables whose text is this, and its table.
    static std::shared_ptr<TableViewCell> findTableRow(const std::string& text, TableView** table = nullptr);
    // The row's delete control, then the confirmation button; the button's title
    // goes to confirmationTitle.
    static bool deleteTableRow(const std::string& text, std::string* confirmationTitle = nullptr);
    // Drags the row by its reorder handle to the place (section and row as the
    // table counts them, from 0); `landed` is where the table put it.
    static bool moveTableRow(const std::string& text, IndexPath to, IndexPath* landed = nullptr);
    // The page's Edit (or, while editing, Done) bar button, which switches its
    // editing mode.
    static bool toggleEditing();
    // What a drag moves on the visible page: the page's view when it scrolls,
    // else its first visible scroll view; null when none.
    static ScrollView* pageScrollView();
    // Drags the visible page's scroll view by that many points (positive: down,
    // towards the end); it stops at the content's edges.
    static bool scroll(double points);

    // ---- The device
    static void rotate(InterfaceOrientation orientation);
    // The home button: the app resigns active and enters the background.
    static void background();
    // Lets simulated time pass.
    static void wait(double seconds);

    static const std::string& lastError();

private:
    static bool fail(const std::string& why);
    static bool blockedByPrompt();
    // A person scrolls what they name into sight before touching it: when the
    // view's centre lies outside the visible part of its page, the nearest
    // scrolled view holding it is dragged to bring it to the middle. Fails, saying so, when
    // no drag brings it into sight.
    static bool bringIntoSight(View& view, const std::string& name);
};

} // namespace platform
