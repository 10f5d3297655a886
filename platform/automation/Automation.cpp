/*
 * Drives the current app's screen as a person would, through the shared Application, its pages and
 * its prompts. Most actions first call blockedByPrompt so that nothing behind an open alert or
 * sheet is touched, then find their target by title, label, identifier or row text, scroll it into
 * sight with bringIntoSight, and either hit-test a point and send touchUpInside or call the list
 * or table method a touch would reach. Every failure goes through fail, which stores its reason in
 * one static string and returns false; lastError reads that string, which success never clears.
 */
#include "platform/automation/Automation.h"

#include "platform/foundation/RunLoop.h"
#include "platform/preferences/ListController.h"
#include "platform/preferences/SetupController.h"
#include "platform/uikit/AlertView.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/PromptView.h"
#include "platform/uikit/ScrollView.h"
#include "platform/uikit/TableView.h"

#include <algorithm>
#include <functional>

namespace platform {

namespace {

// Function-local static, so the text exists before first use; it keeps the reason of the most
// recent failure, however many successful actions followed it.
std::string& errorText() {
    static std::string text;
    return text;
}

// One UTF-8 character at a time.
std::vector<std::string> characters(const std::string& text) {
    // Splits bytes, not code points: each piece is a leading byte plus any continuation bytes
    // (10xxxxxx) after it. For "é", bytes 0xC3 0xA9, the second masks to 0x80, so n becomes 2 and
    // one piece is pushed. Empty text gives an empty vector.
    std::vector<std::string> out;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t n = 1;
        while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) ++n;
        out.push_back(text.substr(i, n));
        i += n;
    }
    return out;
}

// The topmost ancestor; tapView compares it with the prompt and the page's view to tell which tree
// a view lives in.
View* rootOf(View& view) {
    View* v = &view;
    while (v->superview()) v = v->superview();
    return v;
}

// Every ancestor up to the root must be shown, take touches and be more than 1% opaque, since a
// touch would not reach a nearly transparent view.
bool reachable(const View& view) {
    for (const View* v = &view; v; v = v->superview())
        if (v->isHidden() || !v->isUserInteractionEnabled() || v->alpha() < 0.01) return false;
    return true;
}

// Depth-first in subview order, so the first matching label wins; hidden subtrees are skipped, but
// alpha and interaction are not checked.
Label* findLabel(View& view, const std::string& text) {
    if (view.isHidden()) return nullptr;
    if (auto* label = dynamic_cast<Label*>(&view); label && label->text() == text) return label;
    for (const auto& child : view.subviews())
        if (Label* found = findLabel(*child, text)) return found;
    return nullptr;
}

// A prompt is laid out by the system around its contents: what a touch finds is
// one of its children, or the prompt itself, which swallows the touch.
View* hitTestPrompt(PromptView& prompt, Point point) {
    if (prompt.isHidden()) return nullptr;
    const auto& children = prompt.subviews();
    // Walks the children from last to first because later subviews lie on top; each child is
    // hit-tested in its own space by subtracting its frame origin.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        const Rect& f = (*it)->frame();
        if (View* hit = (*it)->hitTest({point.x - f.x, point.y - f.y})) return hit;
    }
    // No child took the point, so the prompt itself answers and the touch cannot fall through to
    // the page behind.
    return &prompt;
}

// The modal host holding the page, if it is presented inside one.
SetupController* hostOf(ViewController& page) {
    // Null when the page's navigation controller is not a SetupController, or when the page has
    // none.
    return dynamic_cast<SetupController*>(page.navigationController());
}

} // namespace

bool Automation::fail(const std::string& why) {
    // Returning false lets callers write return fail(...) in one step.
    errorText() = why;
    return false;
}

const std::string& Automation::lastError() { return errorText(); }

bool Automation::blockedByPrompt() {
    auto prompt = topPrompt();
    if (!prompt) return false;
    // The prompt's title names what is in the way, and the action is refused.
    fail("\"" + prompt->title() + "\" is in front of the page");
    return true;
}

std::shared_ptr<PromptView> Automation::topPrompt() { return Application::shared().topPrompt(); }

ViewController* Automation::visiblePage() { return Application::shared().visibleViewController(); }

ListController* Automation::visibleList() { return dynamic_cast<ListController*>(visiblePage()); }

std::shared_ptr<TextField> Automation::focusedField() {
    // While any prompt is up, only an alert's first text field can take keys; a sheet gives null
    // even if a row beneath is being edited.
    if (auto prompt = topPrompt()) {
        auto* alert = dynamic_cast<AlertView*>(prompt.get());
        return alert ? alert->textFieldAtIndex(0) : nullptr;
    }
    return Application::shared().firstResponder();
}

bool Automation::typeText(const std::string& text) {
    auto field = focusedField();
    if (!field) return fail("no text field has the keyboard");
    for (const auto& key : characters(text)) {
        // A key may close the prompt whose field it went to; the rest go nowhere.
        if (focusedField() != field) return fail("the field closed before the text was typed in full");
        // One key at a time, so the field's delegate judges each keystroke; empty text types
        // nothing and still succeeds once a field is found.
        field->typeKey(key);
    }
    return true;
}

bool Automation::pressReturn() {
    if (blockedByPrompt()) return false;
    // The first responder is asked directly, since blockedByPrompt has already ruled out an
    // alert's field.
    auto field = Application::shared().firstResponder();
    if (!field) return fail("no row is being edited");
    field->pressReturn();
    return true;
}

bool Automation::pressButton(int index) {
    auto prompt = topPrompt();
    if (!prompt) return fail("no alert or sheet is shown");
    // Valid indices run from 0 to numberOfButtons() - 1; a prompt with 3 buttons refuses 3.
    if (index < 0 || index >= prompt->numberOfButtons())
        return fail("\"" + prompt->title() + "\" has no button " + std::to_string(index));
    prompt->pressButton(index);
    return true;
}

bool Automation::pressButton(const std::string& title) {
    auto prompt = topPrompt();
    if (!prompt) return fail("no alert or sheet is shown");
    for (int i = 0; i < prompt->numberOfButtons(); ++i)
        if (prompt->buttonTitleAtIndex(i) == title) return pressButton(i);
    return fail("\"" + prompt->title() + "\" has no button \"" + title + "\"");
}

bool Automation::tap(const std::string& text) {
    if (blockedByPrompt()) return false;
    auto* page = visiblePage();
    if (!page) return fail("no page is shown");
    const auto& item = page->navigationItem();
    // Bar buttons come first, so a row sharing a bar button's title can only be reached through
    // tapRow; after them come list rows, then table rows, then labels.
    if ((item.leftBarButtonItem && item.leftBarButtonItem->title == text) ||
        (item.rightBarButtonItem && item.rightBarButtonItem->title == text))
        return tapBarButton(text);
    if (auto* list = visibleList(); list && list->specifierForLabelOrID(text)) return tapRow(text);
    if (findTableRow(text)) return tapTableRow(text);
    if (page->isViewLoaded() && findLabel(*page->view(), text)) return tapLabelContainer(text);
    return fail("nothing called \"" + text + "\" on the page");
}

bool Automation::tapBarButton(const std::string& title) {
    if (blockedByPrompt()) return false;
    auto* page = visiblePage();
    if (!page) return fail("no page is shown");
    // Held so the page outlives the host callback or the button's action, either of which may
    // dismiss it.
    auto keep = page->sharedAs<ViewController>();
    auto& item = page->navigationItem();
    // 0 stands for the left item and 1 for the right, as passed to the host below.
    int index = -1;
    std::shared_ptr<BarButtonItem> button;
    if (item.leftBarButtonItem && item.leftBarButtonItem->title == title) {
        index = 0;
        button = item.leftBarButtonItem;
    } else if (item.rightBarButtonItem && item.rightBarButtonItem->title == title) {
        index = 1;
        button = item.rightBarButtonItem;
    }
    if (!button) return fail("no bar button \"" + title + "\"");
    if (SetupController* host = hostOf(*page)) {
        auto keepHost = host->sharedAs<ViewController>();
        // The host hears which side was tapped before the item's own action runs.
        host->navigationBar(host->navigationBar(), index);
        // The host may have closed itself; the item still acts, as its target does.
    }
    if (button->action) {
        // Copied so the closure stays alive even if running it replaces the bar item that held it.
        auto action = button->action;
        action();
    }
    return true;
}

bool Automation::tapRow(const std::string& labelOrIdentifier) {
    if (blockedByPrompt()) return false;
    auto* list = visibleList();
    if (!list) return fail("the page has no rows");
    auto spec = list->specifierForLabelOrID(labelOrIdentifier);
    if (!spec) return fail("no row \"" + labelOrIdentifier + "\"");
    auto cell = list->cellForSpecifier(*spec);
    // Besides the cell's own chain, the list's view must take touches.
    if (!cell || !reachable(*cell) || !list->view()->isUserInteractionEnabled())
        return fail("the row \"" + labelOrIdentifier + "\" does not take touches now");
    if (!bringIntoSight(*cell, labelOrIdentifier)) return false;
    cell->touchUpInside();
    return true;
}

bool Automation::tapLabelContainer(const std::string& text) {
    if (blockedByPrompt()) return false;
    auto* page = visiblePage();
    if (!page) return fail("no page is shown");
    Label* label = findLabel(*page->view(), text);
    if (!label) return fail("no label \"" + text + "\" on the page");
    // The parent is what gets tapped, since labels usually sit inside the control that handles the
    // touch; a label with no parent is tapped itself.
    View* container = label->superview() ? label->superview() : label;
    if (!bringIntoSight(*container, text)) return false;
    return tapView(*container);
}

bool Automation::tapTableRow(const std::string& text) {
    if (blockedByPrompt()) return false;
    auto cell = findTableRow(text);
    if (!cell) return fail("no row \"" + text + "\" on the page");
    if (!bringIntoSight(*cell, text)) return false;
    return tapView(*cell);
}

namespace {

// The part of the view (in its own coordinates) that a person sees: cut by the
// scrolled views above it and by the page's view, which is as large as the
// place the page is shown in.
Rect shownPart(const View& view) {
    // Starts from what scrolled ancestors leave visible, then clips it by the root's visible area,
    // converted into the view's coordinates.
    Rect r = view.visibleRectInScrolledAncestors();
    if (r.width <= 0 || r.height <= 0) return {};
    const View* root = &view;
    double dx = 0, dy = 0; // from the view's coordinates to the root's
    for (const View* v = &view; v->superview(); v = v->superview()) {
        // Each level shifts by frame origin minus bounds origin, so dx and dy map the view's
        // coordinates into the root's.
        dx += v->frame().x - v->boundsOrigin().x;
        dy += v->frame().y - v->boundsOrigin().y;
        root = v->superview();
    }
    // A view with no superview is its own root, and only the scrolled-ancestor clip applies.
    if (root == &view) return r;
    Point shown = root->boundsOrigin();
    // Worked case: a 44-point row with dy = 900 under a root showing y from 0 to 600 gets top =
    // max(0, -900) = 0 and bottom = min(44, -300) = -300, so the empty rect is returned.
    double left = std::max(r.x, shown.x - dx), top = std::max(r.y, shown.y - dy);
    double right = std::min(r.x + r.width, shown.x + root->frame().width - dx);
    double bottom = std::min(r.y + r.height, shown.y + root->frame().height - dy);
    if (right <= left || bottom <= top) return {};
    return {left, top, right - left, bottom - top};
}

bool centreShown(const View& view) {
    Point origin = view.boundsOrigin();
    // The centre is taken in the view's own coordinates, offset by its bounds origin, to match
    // shownPart.
    return shownPart(view).contains({origin.x + view.frame().width / 2, origin.y + view.frame().height / 2});
}

} // namespace

bool Automation::bringIntoSight(View& view, const std::string& name) {
    if (centreShown(view)) return true;
    // The nearest scrolled view above, and the view's top in its content.
    double y = 0;
    ScrollView* scroll = nullptr;
    // Adds each level's frame y and subtracts each intermediate bounds origin, stopping before the
    // scroll view's own offset so y ends up in its content coordinates.
    for (const View* v = &view; v->superview(); v = v->superview()) {
        y += v->frame().y;
        if ((scroll = dynamic_cast<ScrollView*>(v->superview()))) break;
        y -= v->superview()->boundsOrigin().y;
    }
    if (scroll) {
        // How much of the scrolled view shows, and where: the drag brings the
        // view to the middle of that part (as far as the content's edges let
        // it), clear of whatever covers the part's edges.
        Rect shown = shownPart(*scroll); // in the content's coordinates
        double middle = y + view.frame().height / 2;
        // For a row whose middle lies at 1000 while the shown part spans 0 to 600, the drag is
        // 1000 - 300 = 700 points; the content's edges may stop it short, which the recheck
        // catches.
        scroll->dragBy({0, middle - (shown.y + shown.height / 2)});
        if (centreShown(view)) return true;
    }
    // Reached with no scroll view above, or when the one drag did not bring the centre into the
    // shown part; outer scroll views are not tried.
    return fail("\"" + name + "\" lies outside the part of the page that can be shown");
}

bool Automation::tapView(View& view) {
    // The handler the tap runs may remove the view; this reference keeps it alive until the call
    // returns.
    auto keep = view.shared_from_this();
    View* root = rootOf(view);
    auto prompt = topPrompt();
    auto* page = visiblePage();
    // A view counts as in the prompt only when the prompt is the root of its tree.
    bool inPrompt = prompt && root == prompt.get();
    bool inPage = page && page->isViewLoaded() && root == page->view().get();
    if (!inPrompt && !inPage) return fail("the view is not on the screen");
    // A view of the page behind an open prompt is refused, while one in the prompt itself goes
    // ahead.
    if (inPage && blockedByPrompt()) return false;
    Point origin = view.boundsOrigin();
    Point centre = view.convertToRoot({origin.x + view.frame().width / 2, origin.y + view.frame().height / 2});
    // The prompt's own layout needs hitTestPrompt; the page's view uses its normal hit test.
    View* hit = inPrompt ? hitTestPrompt(*prompt, centre) : root->hitTest(centre);
    if (!hit) return fail("nothing takes touches there");
    auto keepHit = hit->shared_from_this();
    hit->touchUpInside();
    return true;
}

bool Automation::tapPoint(Point point) {
    View* root = nullptr;
    auto prompt = topPrompt();
    if (prompt) {
        root = prompt.get();
    } else if (auto* page = visiblePage()) {
        root = page->view().get();
    }
    if (!root) return fail("nothing is on the screen");
    auto keep = root->shared_from_this();
    // The point is where the page shows it; a page that scrolls shows its content moved.
    Point shown = prompt ? point : Point{point.x + root->boundsOrigin().x, point.y + root->boundsOrigin().y};
    View* hit = prompt ? hitTestPrompt(*prompt, point) : root->hitTest(shown);
    if (!hit) return fail("nothing takes touches there");
    auto keepHit = hit->shared_from_this();
    hit->touchUpInside();
    return true;
}

bool Automation::setSwitch(const std::string& labelOrIdentifier, bool on) {
    if (blockedByPrompt()) return false;
    auto* list = visibleList();
    if (!list) return fail("the page has no rows");
    auto spec = list->specifierForLabelOrID(labelOrIdentifier);
    if (!spec || spec->cellType() != CellType::Switch) return fail("no switch row \"" + labelOrIdentifier + "\"");
    auto cell = list->cellForSpecifier(*spec);
    if (!cell || !reachable(*cell)) return fail("the switch \"" + labelOrIdentifier + "\" does not take touches now");
    if (!bringIntoSight(*cell, labelOrIdentifier)) return false;
    // Sliding a switch to where it already is changes nothing.
    if (cell->isOn() == on) return true;
    // Held because the switch's handler may change or close the page while setSwitchValue runs.
    auto keep = list->sharedAs<ListController>();
    list->setSwitchValue(spec, on);
    return true;
}

bool Automation::fillTextRow(int n, const std::string& text) {
    if (blockedByPrompt()) return false;
    auto* list = visibleList();
    if (!list) return fail("the page has no rows");
    auto rows = list->editableTextSpecifiers();
    // Rows count from 1; a page with 2 text rows accepts 1 and 2 only.
    if (n < 1 || n > static_cast<int>(rows.size()))
        return fail("the page has " + std::to_string(rows.size()) + " text rows, not " + std::to_string(n));
    auto spec = rows[static_cast<std::size_t>(n - 1)];
    auto cell = list->cellForSpecifier(*spec);
    if (!cell || !reachable(*cell)) return fail("the text row does not take touches now");
    if (!bringIntoSight(*cell, spec->name())) return false;
    auto keep = list->sharedAs<ListController>();
    // Begin, set, end, in the order a person's edit takes, so ending the edit sees the new text;
    // without an editing field the edit still begins and ends with the text unchanged.
    list->beginEditing(spec);
    if (auto field = list->editingField()) field->setText(text);
    list->endEditing(*spec);
    return true;
}

bool Automation::back() {
    if (blockedByPrompt()) return false;
    auto* page = visiblePage();
    NavigationController* navigation = page ? page->navigationController() : nullptr;
    // At least two pages are needed on the stack: the visible one and one to return to.
    if (!navigation || navigation->viewControllers().size() < 2) return fail("there is no page to go back to");
    auto keep = navigation->sharedAs<ViewController>();
    navigation->popViewControllerAnimated(true);
    return true;
}

namespace {

void collectTables(View& view, std::vector<TableView*>& out) {
    // Hidden or nearly transparent subtrees are skipped with everything in them, tables included.
    if (view.isHidden() || view.alpha() < 0.01) return;
    if (auto* table = dynamic_cast<TableView*>(&view)) out.push_back(table);
    for (const auto& child : view.subviews()) collectTables(*child, out);
}

ScrollView* firstScrollView(View& view) {
    if (view.isHidden() || view.alpha() < 0.01) return nullptr;
    if (auto* scroll = dynamic_cast<ScrollView*>(&view)) return scroll;
    for (const auto& child : view.subviews())
        if (ScrollView* found = firstScrollView(*child)) return found;
    return nullptr;
}

} // namespace

std::shared_ptr<TableViewCell> Automation::findTableRow(const std::string& text, TableView** tableOut) {
    auto* page = visiblePage();
    if (!page || !page->isViewLoaded()) return nullptr;
    std::vector<TableView*> tables;
    collectTables(*page->view(), tables);
    // Tables in depth-first order, then sections and rows in order; the first cell whose
    // accessibility label equals the text wins.
    for (TableView* table : tables)
        for (int s = 0; s < table->numberOfSections(); ++s)
            for (int r = 0; r < table->numberOfRowsInSection(s); ++r) {
                auto cell = table->cellForRowAtIndexPath(IndexPath{s, r});
                if (cell && !cell->isHidden() && cell->accessibilityLabel() == text) {
                    if (tableOut) *tableOut = table;
                    return cell;
                }
            }
    return nullptr;
}

bool Automation::deleteTableRow(const std::string& text, std::string* confirmationTitle) {
    if (blockedByPrompt()) return false;
    TableView* table = nullptr;
    auto cell = findTableRow(text, &table);
    if (!cell) return fail("no row \"" + text + "\" on the page");
    if (!bringIntoSight(*cell, text)) return false;
    if (!reachable(*cell)) return fail("the row \"" + text + "\" does not take touches now");
    auto keep = table->shared_from_this();
    auto path = table->indexPathForCell(*cell);
    if (!path || !table->showDeleteConfirmation(*path)) return fail("the row \"" + text + "\" has no delete control");
    // The title is read before confirming, while the cell is still in the table.
    if (confirmationTitle) *confirmationTitle = cell->deleteConfirmationTitle();
    table->confirmDeletion(*path);
    return true;
}

bool Automation::moveTableRow(const std::string& text, IndexPath to, IndexPath* landed) {
    if (blockedByPrompt()) return false;
    TableView* table = nullptr;
    auto cell = findTableRow(text, &table);
    if (!cell) return fail("no row \"" + text + "\" on the page");
    if (!reachable(*cell)) return fail("the row \"" + text + "\" does not take touches now");
    if (!table->isEditing() || !cell->showsReorderControl()) return fail("the row \"" + text + "\" has no reorder handle");
    if (!bringIntoSight(*cell, text)) return false;
    auto path = table->indexPathForCell(*cell);
    if (to.section < 0 || to.section >= table->numberOfSections())
        return fail("the table has " + std::to_string(table->numberOfSections()) + " sections, counted from 0; there is no section " +
                    std::to_string(to.section));
    int rows = table->numberOfRowsInSection(to.section);
    // Moving within its own section, the row vacates a place, so the last index is rows - 1; into
    // another section it may go after the last row. With 5 rows: 0 to 4 within, 0 to 5 from
    // elsewhere.
    int limit = path && path->section == to.section ? rows - 1 : rows;
    if (to.row < 0 || to.row > limit)
        return fail("section " + std::to_string(to.section) + " takes the row at 0 to " + std::to_string(limit) + ", not " +
                    std::to_string(to.row));
    auto keep = table->shared_from_this();
    auto where = table->moveRow(*path, to);
    if (!where) return fail("the row \"" + text + "\" cannot be moved there");
    if (landed) *landed = *where;
    return true;
}

bool Automation::toggleEditing() {
    if (blockedByPrompt()) return false;
    auto* page = visiblePage();
    if (!page) return fail("no page is shown");
    const auto& item = page->navigationItem();
    // The right item is checked before the left; the button is tapped through tapBarButton so it
    // takes the same path as a bar-button tap.
    for (const auto& button : {item.rightBarButtonItem, item.leftBarButtonItem})
        if (button && button->isEditButton) return tapBarButton(button->title);
    return fail("the page has no Edit button");
}

ScrollView* Automation::pageScrollView() {
    auto* page = visiblePage();
    if (!page || !page->isViewLoaded()) return nullptr;
    return firstScrollView(*page->view());
}

bool Automation::scroll(double points) {
    if (blockedByPrompt()) return false;
    ScrollView* scroll = pageScrollView();
    if (!scroll) return fail("the page does not scroll");
    // Only the vertical axis moves; a positive amount drags towards the end of the content.
    scroll->dragBy(Point{0, points});
    return true;
}

void Automation::rotate(InterfaceOrientation orientation) { Application::shared().rotateTo(orientation); }

void Automation::background() { Application::shared().resignActive(); }

// Runs the main run loop for that long, so timers and work queued on it advance.
void Automation::wait(double seconds) { RunLoop::main().runFor(seconds); }

} // namespace platform
