/*
 * Builds a settings page from a list of specifiers: it loads them from a property list in the
 * page's bundle, lays them out as grouped rows in a scroll view, and answers touches by opening
 * detail pages, running actions, flipping switches or editing text. Values pass through
 * readPreferenceValue and setPreferenceValue, which prefer the live text field, then the target's
 * getter or setter, then the specifier's own value property. rebuildTable throws away every cell
 * and makes new ones whenever the rows or the width change, and it hands the live text field on to
 * the edited row's new cell. At most one row is edited at a time; it is held by a weak pointer,
 * and its typed text is written back before its rows are replaced.
 */
#include "platform/preferences/ListController.h"

#include "platform/foundation/PropertyList.h"
#include "platform/preferences/ControllerRegistry.h"
#include "platform/preferences/RootController.h"
#include "platform/preferences/SetupController.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/TableView.h"
#include "platform/uikit/Typesetter.h"

#include <algorithm>

namespace platform {

namespace {

// The grouped style of the tables: groups inset from the sides (more on a wide
// page), a gap above each group, its header and footer texts beside the group's edges.
constexpr double kGroupGap = 20;
// A one-line header gets a label of kHeaderHeight - 6 points plus 6 points under it, so 30 in all.
constexpr double kHeaderHeight = 30;
// The space between a group's last row and its footer text.
constexpr double kFooterGap = 8;
constexpr double kHeaderSize = 17, kFooterSize = 15;

// Any name not listed, including the empty name of a missing key, gives a static text row.
CellType cellTypeNamed(const std::string& name) {
    if (name == "group") return CellType::Group;
    if (name == "link") return CellType::Link;
    if (name == "button") return CellType::Button;
    if (name == "switch") return CellType::Switch;
    if (name == "text") return CellType::EditText;
    return CellType::StaticText;
}

// A missing or unknown name gives the default keyboard.
KeyboardType keyboardNamed(const std::string& name) {
    if (name == "numbers") return KeyboardType::NumberPad;
    if (name == "ascii") return KeyboardType::ASCIICapable;
    return KeyboardType::Default;
}

// A missing or unknown name gives sentence capitalisation.
AutocapitalizationType autocapitalizationNamed(const std::string& name) {
    if (name == "none") return AutocapitalizationType::None;
    if (name == "words") return AutocapitalizationType::Words;
    if (name == "all") return AutocapitalizationType::AllCharacters;
    return AutocapitalizationType::Sentences;
}

// A missing key or a value that is not a string reads as the empty string, so the setters below
// always get text.
std::string stringOf(const Value& item, const char* key) {
    const std::string* text = item[key].asString();
    return text ? *text : std::string();
}

} // namespace

// Keeps the edited row's value in step with its field and ends the editing on Return.
class ListController::EditingDelegate : public TextFieldDelegate {
public:
    explicit EditingDelegate(ListController& owner) : owner_(owner) {}
    // Return only ends the edit when this field belongs to the row being edited; a field left over
    // from an earlier edit does nothing. The answer is always true.
    bool textFieldShouldReturn(TextField& field) override {
        if (auto spec = owner_.editingSpecifier(); spec && owner_.editingField().get() == &field) owner_.returnPressed(*spec);
        return true;
    }

private:
    ListController& owner_;
};

// The classes are defined once, on the first call; ViewController's classes come first so that
// UIViewController already exists when PSViewController names it as superclass.
const runtime::Class& ListController::registerClass() {
    static runtime::Class& cls = [] () -> runtime::Class& {
        ViewController::registerClass();
        runtime::Class::define("PSViewController", "UIViewController");
        return runtime::Class::define("PSListController", "PSViewController");
    }();
    return cls;
}

ListController::ListController() : editingDelegate_(std::make_shared<EditingDelegate>(*this)) { registerClass(); }

ListController::~ListController() {
    if (auto field = editingField()) field->resignFirstResponder();
}

const runtime::Class& ListController::objectClass() const { return registerClass(); }

// Only records the size; loadView later uses it for the bounds of the view and the table, so call
// this before the view loads.
void ListController::initForContentSize(Size size) { contentSize_ = size; }

RootController* ListController::rootController() { return RootController::shared(); }

// A table made by an earlier load is kept and given the new bounds, and then the rows are built.
void ListController::loadView() {
    Rect bounds{0, 0, contentSize_.width, contentSize_.height};
    auto view = std::make_shared<View>(bounds);
    view->setBackgroundColor(Color{0.85, 0.87, 0.9, 1});
    setView(view);
    if (!table_) table_ = std::make_shared<ScrollView>(bounds);
    table_->setFrame(bounds);
    view->addSubview(table_);
    rebuildTable();
}

// Only a change of width rebuilds, because the inset and the row width depend on it. For example,
// going from 768 to 1024 points wide rebuilds, while a page that only gets shorter just has its
// offset clamped.
void ListController::viewWillLayoutSubviews() {
    ViewController::viewWillLayoutSubviews();
    if (!table_ || !isViewLoaded()) return;
    Rect bounds = view()->bounds();
    if (table_->frame() == bounds) return;
    bool wider = table_->frame().width != bounds.width;
    table_->setFrame(bounds);
    if (wider) rebuildTable();
    // A shorter page may leave the table scrolled past its end.
    Point most = table_->maximumContentOffset();
    Point offset = table_->contentOffset();
    table_->setContentOffset({std::min(offset.x, most.x), std::min(offset.y, most.y)});
}

// Calling view() loads the view first when needed, so table_ is set by the time it is returned.
const std::shared_ptr<ScrollView>& ListController::table() {
    view();
    return table_;
}

bool ListController::isTableEnabled() { return table()->isUserInteractionEnabled(); }

void ListController::setTableHeaderHeight(double height) {
    // A negative or zero height becomes 0; an unloaded page uses it when loadView builds the rows.
    headerHeight_ = height > 0 ? height : 0;
    if (isViewLoaded()) rebuildTable();
}

// ---- Loading

ListController::Specifiers ListController::loadSpecifiersFromPlistName(const std::string& name,
                                                                      const std::shared_ptr<SpecifierTarget>& target) {
    // The bundle comes from the runtime class of this object, or from its nearest registered
    // superclass.
    std::string bundle = ControllerRegistry::bundlePathForClass(objectClass());
    // A list name is a file name inside the bundle, never a path.
    if (bundle.empty() || name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos)
        return {};
    // For example, the name "Root" reads "<bundle>/Root.plist"; a file that cannot be read as a
    // dictionary gives no rows.
    auto list = readDictionaryFile(bundle + "/" + name + ".plist");
    if (!list) return {};
    return specifiersFromDictionary(*list, target);
}

ListController::Specifiers ListController::loadSpecifiersFromPlistName(const std::string& name) {
    // The page itself is the target of every row it loads.
    return loadSpecifiersFromPlistName(name, sharedAs<SpecifierTarget>());
}

ListController::Specifiers ListController::specifiersFromDictionary(const Dictionary& list,
                                                                    const std::shared_ptr<SpecifierTarget>& target) {
    Specifiers out;
    auto it = list.find("items");
    // Without an "items" array there are no rows; items that are not dictionaries are skipped
    // below.
    if (it == list.end() || !it->second.asArray()) return out;
    for (const Value& item : *it->second.asArray()) {
        if (!item.asDictionary()) continue;
        auto spec = Specifier::make(stringOf(item, "label"), cellTypeNamed(stringOf(item, "cell")));
        spec->setIdentifier(stringOf(item, "id"));
        spec->setGetter(stringOf(item, "get"));
        spec->setSetter(stringOf(item, "set"));
        spec->setAction(stringOf(item, "action"));
        spec->setDetailClass(stringOf(item, "detail"));
        spec->setPaneClass(stringOf(item, "pane"));
        spec->setKeyboardType(keyboardNamed(stringOf(item, "keyboard")));
        spec->setAutocapitalizationType(autocapitalizationNamed(stringOf(item, "autocapitalization")));
        spec->setSecure(item["secure"].truthValue());
        spec->setPlaceholder(stringOf(item, "placeholder"));
        // footer and default are only set when present, so a missing key leaves the property
        // unset.
        if (!item["footer"].isAbsent()) spec->setProperty(item["footer"], Specifier::kFooter);
        if (!item["default"].isAbsent()) spec->setProperty(item["default"], Specifier::kValue);
        spec->setTarget(target);
        out.push_back(std::move(spec));
    }
    return out;
}

// ---- Rows

void ListController::setSpecifiers(Specifiers specifiers) {
    // Ends the edit first so the typed text is saved through the old specifier before it is
    // dropped; null entries are removed.
    endAllEditing();
    std::erase(specifiers, nullptr);
    specifiers_ = std::move(specifiers);
    if (isViewLoaded()) rebuildTable();
}

void ListController::addSpecifiers(const Specifiers& specifiers) {
    // Null entries are skipped; the current edit goes on, because the existing rows stay.
    for (const auto& spec : specifiers)
        if (spec) specifiers_.push_back(spec);
    if (isViewLoaded()) rebuildTable();
}

void ListController::insertSpecifier(std::shared_ptr<Specifier> specifier, std::size_t index) {
    if (!specifier) return;
    // An index past the end appends the row.
    index = std::min(index, specifiers_.size());
    specifiers_.insert(specifiers_.begin() + static_cast<std::ptrdiff_t>(index), std::move(specifier));
    if (isViewLoaded()) rebuildTable();
}

// The animation flag is ignored. An edited row has its edit ended first, so its text is saved
// before the row goes.
void ListController::removeSpecifier(const std::shared_ptr<Specifier>& specifier, bool) {
    if (!specifier) return;
    auto it = std::find(specifiers_.begin(), specifiers_.end(), specifier);
    if (it == specifiers_.end()) return;
    if (isEditing(*specifier)) endEditing(*specifier);
    specifiers_.erase(it);
    if (isViewLoaded()) rebuildTable();
}

void ListController::removeSpecifierID(const std::string& identifier, bool animated) {
    removeSpecifier(specifierForID(identifier), animated);
}

void ListController::removeAllSpecifiers() { setSpecifiers({}); }

std::shared_ptr<Specifier> ListController::specifierForID(const std::string& identifier) const {
    // An empty identifier never matches; when several rows share an identifier, the first one
    // wins.
    if (identifier.empty()) return nullptr;
    for (const auto& spec : specifiers_)
        if (spec->identifier() == identifier) return spec;
    return nullptr;
}

// The label is searched before the identifier; a group is never returned either way.
std::shared_ptr<Specifier> ListController::specifierForLabelOrID(const std::string& text) const {
    for (const auto& spec : specifiers_)
        if (spec->cellType() != CellType::Group && spec->name() == text) return spec;
    auto byID = specifierForID(text);
    return byID && byID->cellType() != CellType::Group ? byID : nullptr;
}

ListController::Specifiers ListController::editableTextSpecifiers() const {
    Specifiers out;
    for (const auto& spec : specifiers_)
        if (spec->cellType() == CellType::EditText) out.push_back(spec);
    return out;
}

void ListController::reloadSpecifier(const std::shared_ptr<Specifier>& specifier, bool) {
    // Only refreshes the existing cell, without a rebuild; a row with no cell is left as it is.
    if (!specifier) return;
    if (auto cell = cellForSpecifier(*specifier)) refreshCell(*cell);
}

void ListController::reloadSpecifierID(const std::string& identifier, bool animated) {
    reloadSpecifier(specifierForID(identifier), animated);
}

void ListController::reloadSpecifiers() {
    if (isViewLoaded()) rebuildTable();
}

// Order: the live field (empty text reads as absent), then the target's getter (absent when the
// target is gone), then the stored value.
Value ListController::readPreferenceValue(Specifier& specifier) {
    if (isEditing(specifier)) {
        auto field = editingField();
        return field && !field->text().empty() ? Value(field->text()) : Value();
    }
    if (!specifier.getter().empty()) {
        auto target = specifier.target();
        return target ? target->performGetter(specifier.getter(), specifier) : Value();
    }
    return specifier.propertyForKey(Specifier::kValue);
}

// Updates the live field of an edited row, then calls the setter when there is one and its target
// is alive; only without a setter is the value stored in the specifier.
void ListController::setPreferenceValue(const Value& value, Specifier& specifier) {
    if (isEditing(specifier))
        if (auto field = editingField()) field->setText(value.isAbsent() ? std::string() : value.description());
    auto target = specifier.target();
    if (!specifier.setter().empty() && target) {
        target->performSetter(specifier.setter(), value, specifier);
        return;
    }
    specifier.setProperty(value, Specifier::kValue);
}

// ---- The table

std::shared_ptr<SpecifierCell> ListController::cellForSpecifier(const Specifier& specifier) const {
    // Matches by identity of the specifier, not by equal contents.
    for (const auto& cell : cells_)
        if (cell->specifier().get() == &specifier) return cell;
    return nullptr;
}

void ListController::refreshCell(SpecifierCell& cell) {
    auto spec = cell.specifier();
    // Only switch and text rows show a value, and the edited row is skipped so that what is being
    // typed is not overwritten.
    if (!spec || isEditing(*spec)) return;
    if (spec->cellType() == CellType::Switch || spec->cellType() == CellType::EditText) cell.showValue(readPreferenceValue(*spec));
}

void ListController::rebuildTable() {
    if (!table_) return;
    // The field is taken before the cells are dropped so it can be handed to the edited row's new
    // cell.
    auto liveField = editingField();
    for (auto& cell : cells_) cell->removeFromSuperview();
    cells_.clear();
    for (auto children = table_->subviews(); auto& child : children) child->removeFromSuperview();
    const double width = table_->frame().width;
    const double inset = TableView::groupedInset(width);
    // For a table narrower than twice the inset, the row width is 0 rather than negative.
    const double rowWidth = std::max(0.0, width - 2 * inset);
    double y = headerHeight_;
    std::shared_ptr<SpecifierCell> previous;
    std::string footer; // of the open group, shown under its last row
    // Closes the open group: it marks the last row as the group's end, places the footer under it
    // and moves y below it.
    auto closeGroup = [&] {
        if (previous) previous->setGroupPosition(previous->isFirstInGroup(), true);
        previous.reset();
        if (footer.empty()) return;
        Font font{kFooterSize, false};
        // The footer is wrapped to rowWidth - 20 because its label is inset 10 points on each
        // side.
        double height = Typesetter::wrappedHeight(footer, font, rowWidth - 20);
        auto label = std::make_shared<Label>(Rect{inset + 10, y + kFooterGap, rowWidth - 20, height});
        label->setText(footer);
        label->setFont(kFooterSize, false);
        label->setNumberOfLines(0);
        label->setTextAlignment(TextAlignment::Center);
        label->setTextColor(Color{0.30, 0.34, 0.42, 1});
        label->setUserInteractionEnabled(false);
        table_->addSubview(label);
        y += kFooterGap + height;
        footer.clear();
    };
    for (const auto& spec : specifiers_) {
        // A group specifier makes no row: it closes the previous group, adds the gap and an
        // optional header, and keeps its footer for the group's close.
        if (spec->cellType() == CellType::Group) {
            closeGroup();
            y += kGroupGap;
            if (!spec->name().empty()) {
                // A header too long for one line wraps, as the tablet's do.
                const Font font{kHeaderSize, true};
                // A one-line header is 24 tall and moves y by 30, so a group with a header starts
                // its first row 20 + 30 = 50 points below the previous group.
                double height = kHeaderHeight - 6;
                auto header = std::make_shared<Label>();
                if (Typesetter::width(spec->name(), font) > rowWidth - 20) {
                    height = std::max(height, Typesetter::wrappedHeight(spec->name(), font, rowWidth - 20));
                    header->setNumberOfLines(0);
                }
                header->setFrame(Rect{inset + 10, y, rowWidth - 20, height});
                header->setText(spec->name());
                header->setFont(kHeaderSize, true);
                header->setTextColor(Color{0.30, 0.34, 0.42, 1});
                header->setShadow(Color::white(), Size{0, 1});
                header->setUserInteractionEnabled(false);
                table_->addSubview(header);
                y += height + 6;
            }
            Value footerText = spec->propertyForKey(Specifier::kFooter);
            // A footer that is not a string is ignored.
            if (const std::string* text = footerText.asString()) footer = *text;
            continue;
        }
        auto cell = std::make_shared<SpecifierCell>(spec, Rect{inset, y, rowWidth, SpecifierCell::kRowHeight});
        // A row is first in its group when no row has come since the last close.
        cell->setGroupPosition(!previous, false);
        previous = cell;
        // The handler holds weak pointers, so a cell keeps neither the page nor the specifier
        // alive, and a touch after either is gone does nothing.
        std::weak_ptr<Specifier> weakSpec = spec;
        auto weakSelf = sharedAs<ListController>();
        std::weak_ptr<ListController> weakPage = weakSelf;
        cell->setSelectionHandler([weakPage, weakSpec] {
            auto page = weakPage.lock();
            auto s = weakSpec.lock();
            if (page && s) page->selectSpecifier(s);
        });
        table_->addSubview(cell);
        cells_.push_back(cell);
        refreshCell(*cell);
        // Giving the live field to the rebuilt cell keeps the edit going across the rebuild.
        if (liveField && editingSpecifier() == spec) cell->setEditingField(liveField);
        y += SpecifierCell::kRowHeight;
    }
    closeGroup();
    // The content ends one group gap below the last row or footer.
    table_->setContentSize(Size{width, y + kGroupGap});
    Point most = table_->maximumContentOffset();
    Point offset = table_->contentOffset();
    // Clamping matters when the rebuild made the content shorter than the current offset allowed.
    table_->setContentOffset({std::min(offset.x, most.x), std::min(offset.y, most.y)});
}

void ListController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // After the rows exist, each one reads its value again, since getters may answer differently
    // after another page was shown.
    view(); // a page on its way to the screen has its rows
    for (auto& cell : cells_) refreshCell(*cell);
}

// ---- Touches

void ListController::selectSpecifier(const std::shared_ptr<Specifier>& specifier) {
    if (!specifier) return;
    // Holds the page alive until the touch has been handled, even if an action or setter drops
    // every other reference to it.
    auto keep = sharedAs<ListController>();
    switch (specifier->cellType()) {
    case CellType::Link:
        openDetail(specifier);
        break;
    case CellType::Button:
        if (auto target = specifier->target(); target && !specifier->action().empty())
            target->performAction(specifier->action(), *specifier);
        break;
    case CellType::Switch: {
        auto cell = cellForSpecifier(*specifier);
        // The switch flips from what its cell shows, or from the read value when the row has no
        // cell.
        setSwitchValue(specifier, !(cell ? cell->isOn() : readPreferenceValue(*specifier).truthValue()));
        break;
    }
    case CellType::EditText:
        beginEditing(specifier);
        break;
    default:
        break;
    }
}

void ListController::setSwitchValue(const std::shared_ptr<Specifier>& specifier, bool on) {
    if (!specifier || specifier->cellType() != CellType::Switch) return;
    auto keep = sharedAs<ListController>();
    // Unlike setPreferenceValue, the value is stored in the specifier even when there is a setter,
    // and the cell shows it before the setter runs.
    specifier->setProperty(Value(on), Specifier::kValue);
    if (auto cell = cellForSpecifier(*specifier)) cell->showValue(Value(on));
    auto target = specifier->target();
    if (!specifier->setter().empty() && target) target->performSetter(specifier->setter(), Value(on), *specifier);
}

void ListController::openDetail(const std::shared_ptr<Specifier>& specifier) {
    if (specifier->detailClass().empty()) return;
    auto controller = ControllerRegistry::create(specifier->detailClass());
    // A detail class that was never registered opens nothing.
    if (!controller) return;
    auto self = sharedAs<ListController>();
    // A SetupController is presented modally and holds the optional pane; it is presented from the
    // root controller when there is one, else from this page.
    if (auto host = std::dynamic_pointer_cast<SetupController>(controller)) {
        // A modal host and its page are made for the form sheet they are shown in.
        const Size sheet = SetupController::formSheetContentSize();
        host->initForContentSize(sheet);
        if (!specifier->paneClass().empty()) {
            auto pane = ControllerRegistry::create(specifier->paneClass());
            // A pane that is not a ListController is still hosted, but without the specifier or
            // the parent.
            if (auto page = std::dynamic_pointer_cast<ListController>(pane)) {
                page->setSpecifier(specifier);
                page->setParentController(self);
                page->initForContentSize(sheet);
            }
            if (pane) host->setHostedController(pane);
        }
        ViewController* presenter = rootController();
        if (!presenter) presenter = this;
        presenter->presentViewController(host, true);
        return;
    }
    // Any other page is pushed onto the navigation stack; without a stack it is made but never
    // shown.
    NavigationController* stack = navigationController();
    if (auto page = std::dynamic_pointer_cast<ListController>(controller)) {
        page->setSpecifier(specifier);
        page->setParentController(self);
        // A pushed page is made for the place it is shown in: the pane of its stack.
        page->initForContentSize(stack ? stack->pageSize() : contentSize_);
    }
    if (stack) stack->pushViewController(controller, true);
}

// ---- Editing

std::shared_ptr<TextField> ListController::editingField() const {
    // There is no field when the edited specifier is gone or its row has no cell.
    auto spec = editing_.lock();
    if (!spec) return nullptr;
    auto cell = cellForSpecifier(*spec);
    return cell ? cell->editingField() : nullptr;
}

void ListController::beginEditing(const std::shared_ptr<Specifier>& specifier) {
    if (!specifier || specifier->cellType() != CellType::EditText) return;
    if (isEditing(*specifier)) {
        // Touching the edited row again brings its keyboard back.
        if (auto field = editingField()) field->becomeFirstResponder();
        return;
    }
    // Any other edit is ended, and saved, before this one starts; a row with no cell cannot be
    // edited.
    endAllEditing();
    auto cell = cellForSpecifier(*specifier);
    if (!cell) return;
    Value value = readPreferenceValue(*specifier);
    auto field = std::make_shared<TextField>();
    field->setText(value.isAbsent() ? std::string() : value.description());
    field->setKeyboardType(specifier->keyboardType());
    field->setAutocapitalizationType(specifier->autocapitalizationType());
    field->setSecureTextEntry(specifier->isSecure());
    field->setPlaceholder(specifier->placeholder());
    field->setDelegate(editingDelegate_);
    // Set before the field takes focus, so a Return from it finds this row as the one being
    // edited.
    editing_ = specifier;
    cell->setEditingField(field);
    field->becomeFirstResponder();
}

bool ListController::endEditing(const Specifier& specifier) {
    if (!isEditing(specifier)) return false;
    auto spec = editing_.lock();
    auto cell = cellForSpecifier(*spec);
    auto field = cell ? cell->editingField() : nullptr;
    // The text is read before the field is removed; empty text saves as an absent value.
    Value typed = field && !field->text().empty() ? Value(field->text()) : Value();
    // Cleared before the value is saved, so setPreferenceValue does not write back into the
    // departing field and refreshCell no longer skips this row.
    editing_.reset();
    if (field) field->resignFirstResponder();
    if (cell) cell->setEditingField(nullptr);
    setPreferenceValue(typed, *spec);
    if (cell) refreshCell(*cell);
    return true;
}

void ListController::endAllEditing() {
    if (auto spec = editing_.lock()) endEditing(*spec);
    // Also clears a weak pointer whose specifier has already been destroyed.
    editing_.reset();
}

// Return ends the edit, which saves the typed text.
void ListController::returnPressed(Specifier& specifier) { endEditing(specifier); }

} // namespace platform
