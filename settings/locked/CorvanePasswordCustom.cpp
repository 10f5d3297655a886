/*
 * Runs the custom passwords page. It is a grouped table whose first section is an "Add New
 * Password" row and whose other sections are one group per password, each listing the applications
 * locked under it. Appearing starts a timer for a password prompt; only the universal password
 * passes it. After a progress overlay, loadAppsAndPassForTable builds the groups from the stored
 * "CustomPasswords" and "Identifiers". Dragging a row into another group records a move. Save
 * writes the moves into "Identifiers", rebuilds "CustomPasswords", posts kReloadPasswords and
 * closes the page.
 */
#include "settings/locked/CorvanePasswordCustom.h"

#include "settings/root/CorvaneProSettingsAppDelegate.h"
#include "settings/root/ErrorAlert.h"
#include "settings/store/NotificationNames.h"
#include "settings/store/Records.h"

#include "platform/foundation/DarwinNotifyCenter.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/preferences/ControllerRegistry.h"
#include "platform/preferences/RootController.h"
#include "platform/uikit/Image.h"

#include <algorithm>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace corvane {

using namespace platform;

namespace {

const bool kRegistered = [] {
    ControllerRegistry::registerClass<CorvanePasswordCustom>(CorvanePasswordCustom::kClassName, kBundlePath);
    return true;
}();

using Store = CorvaneProSettingsAppDelegate;

Value stored(const char* key) { return Store::getObjectWithKey(std::string(key), false); }

// The passwords of a stored list as text; what is no string or number is skipped.
std::vector<std::string> storedStrings(const char* key) {
    std::vector<std::string> out;
    Value list = stored(key);
    if (const Array* items = list.asArray())
        for (const Value& item : *items)
            if (auto text = passwordText(item)) out.push_back(*text);
    return out;
}

Array toArray(const std::vector<std::string>& strings) {
    Array out;
    out.reserve(strings.size());
    for (const auto& s : strings) out.push_back(Value(s));
    return out;
}

std::string typedText(AlertView& alert) {
    // Only the two text-input styles have a field at index 0; any other alert gives empty text.
    if (alert.alertViewStyle() != AlertViewStyle::SecureTextInput && alert.alertViewStyle() != AlertViewStyle::PlainTextInput)
        return {};
    auto field = alert.textFieldAtIndex(0);
    // A missing field gives empty text as well.
    return field ? field->text() : std::string();
}

// Gives each application the owner moved the password of the group it was
// moved to last, on every one of its lock entries, and writes "Identifiers".
// An application that was not moved keeps its entries as they are: one locked
// twice shows in the group of each of its passwords, and neither group may
// overwrite the other's. Runs on copies, so that a save the owner asked for
// ends even when the page has gone.
bool saveMoves(const CorvanePasswordCustom::Moves& moves) {
    Array identifiers;
    Value storedIdentifiers = stored("Identifiers");
    if (const Array* list = storedIdentifiers.asArray()) identifiers = *list;
    // An entry that is not a dictionary or has no string identifier is left alone. Example: with
    // moves {"app.a" → "5555"}, every entry of app.a whose password is not already "5555" gets
    // "5555".
    for (Value& entry : identifiers) {
        const std::string* id = stringField(entry, kBundleID);
        if (!id) continue;
        auto moved = moves.find(*id);
        if (moved == moves.end()) continue;
        Dictionary* fields = entry.asDictionary();
        if (fields && passwordText(entry[kPassword]) != moved->second) (*fields)[kPassword] = Value(moved->second);
    }
    // The whole list is written back, including entries that were not touched.
    return Store::writeDictToSave(Dictionary{{"Identifiers", Value(identifiers)}});
}

// "CustomPasswords" in its normal form: the universal password, then each
// password of the stored lock entries in the order of first use.
bool rebuildCustomPasswords() {
    std::vector<std::string> passwords;
    std::unordered_set<std::string> seen;
    Value universal = stored("UniversalPassword");
    // The universal password goes first even if no entry uses it, and seen keeps an entry with the
    // same password from adding it again.
    if (!universal.isAbsent()) {
        passwords.push_back(universal.description());
        seen.insert(passwords.back());
    }
    Value identifiers = stored("Identifiers");
    if (const Array* list = identifiers.asArray())
        for (const Value& entry : *list)
            if (auto password = passwordText(entry[kPassword]); password && seen.insert(*password).second)
                passwords.push_back(*password);
    return Store::writeDictToSave(Dictionary{{"CustomPasswords", Value(toArray(passwords))}});
}

} // namespace

CorvanePasswordCustom::CorvanePasswordCustom() = default;

CorvanePasswordCustom::~CorvanePasswordCustom() {
    // The observer is removed only if initForContentSize registered it.
    if (observing_) NotificationCenter::defaultCenter().removeObserver(this, kCorvaneKillAlerts);
    // Any overlay still shown is taken off the view along with the page.
    for (auto* hud : {&loadHud_, &saveHud_})
        if (*hud) (*hud)->removeFromSuperview();
}

const runtime::Class& CorvanePasswordCustom::objectClass() const {
    static const runtime::Class& cls = [] () -> const runtime::Class& {
        ListController::registerClass();
        return runtime::Class::define(kClassName, "PSViewController");
    }();
    return cls;
}

void CorvanePasswordCustom::initForContentSize(Size size) {
    (void)kRegistered;
    homeTable_ = std::make_shared<TableView>(Rect{0, 0, size.width, size.height}, TableViewStyle::Grouped);
    homeTable_->setDelegate(sharedAs<TableViewDelegate>());
    homeTable_->setDataSource(sharedAs<TableViewDataSource>());
    // Selection during editing lets the "Add New Password" row be tapped even though the table is
    // always editing.
    homeTable_->setAllowsSelectionDuringEditing(true);
    homeTable_->setEditing(true);
    setView(homeTable_);

    std::weak_ptr<CorvanePasswordCustom> weak = sharedAs<CorvanePasswordCustom>();
    // The observer is keyed by this, which the destructor uses to remove it; the callback holds
    // only a weak reference.
    NotificationCenter::defaultCenter().addObserver(this, kCorvaneKillAlerts, [weak](const Notification&) {
        if (auto page = weak.lock()) page->killAlerts();
    });
    observing_ = true;
    navigationItem().title = navigationTitle();

    auto close = std::make_shared<BarButtonItem>();
    close->title = "Close";
    close->style = BarButtonItemStyle::Bordered;
    close->action = [weak] {
        if (auto page = weak.lock()) page->doneWithPage();
    };
    auto save = std::make_shared<BarButtonItem>();
    save->title = "Save";
    save->style = BarButtonItemStyle::Done;
    save->action = [weak] {
        if (auto page = weak.lock()) page->saveInformation();
    };
    navigationItem().leftBarButtonItem = close;
    navigationItem().rightBarButtonItem = save;
    ListController::initForContentSize(size);
    homeTable_->reloadData();
}

void CorvanePasswordCustom::loadView() {
    if (!homeTable_)
        homeTable_ = std::make_shared<TableView>(Rect{0, 0, contentSize().width, contentSize().height}, TableViewStyle::Grouped);
    setView(homeTable_);
}

void CorvanePasswordCustom::viewWillAppear(bool animated) {
    ListController::viewWillAppear(animated);
    std::weak_ptr<CorvanePasswordCustom> weak = sharedAs<CorvanePasswordCustom>();
    // Each appearance starts the timer, so the prompt shows kDelay after the page appears.
    lockScreenTimer_.start(kDelay, [weak] {
        if (auto page = weak.lock()) page->showLockScreen();
    });
}

std::shared_ptr<AlertView> CorvanePasswordCustom::makePrompt(const std::string& title, const std::string& message,
                                                             const std::string& action, int tag) {
    // The action title is button 0 and "Cancel" is button 1; alertView acts only on button 0.
    auto alert = std::make_shared<AlertView>(title, message, sharedAs<AlertViewDelegate>(), "",
                                             std::vector<std::string>{action, "Cancel"});
    alert->setAlertViewStyle(AlertViewStyle::SecureTextInput);
    auto field = alert->textFieldAtIndex(0);
    field->setPlaceholder("Enter Password");
    // With "ShowNumbers" on, the field opens the number pad.
    bool numbers = Store::getObjectWithKey(std::string("ShowNumbers"), true).truthValue();
    field->setKeyboardType(numbers ? KeyboardType::NumberPad : KeyboardType::Default);
    // The tag is how alertView tells this prompt's answer apart.
    alert->setTag(tag);
    return alert;
}

void CorvanePasswordCustom::showLockScreen() {
    // Each call makes a new prompt and replaces enterPass_ with it.
    enterPass_ = makePrompt("Enter Your Password", "Please enter your password to continue.", "Enter", kEntryPromptTag);
    enterPass_->show();
}

void CorvanePasswordCustom::alertView(AlertView& alert, int clickedButtonAtIndex) {
    // Holds the page while an answer may dismiss it.
    auto keep = sharedAs<CorvanePasswordCustom>();
    std::string text = typedText(alert);
    std::weak_ptr<CorvanePasswordCustom> weak = keep;
    if (alert.tag() == kNewPasswordTag) {
        if (clickedButtonAtIndex != 0) return;
        // Length as utf16Length counts it, accepted from 2 to 15: "1" is refused, "12" passes.
        std::size_t length = utf16Length(text);
        Value universal = stored("UniversalPassword");
        // A password counts as known if it is already a group or equals the universal password.
        bool known = std::find(customPassArray_.begin(), customPassArray_.end(), text) != customPassArray_.end() ||
                     (!universal.isAbsent() && universal.description() == text);
        if (length < 2 || length > 15) {
            errorAlert("Your password must be between 2 and 15 characters", "Password Error!");
        } else if (known) {
            errorAlert("You already created this password.", "Password Error!");
        } else {
            std::vector<std::string> passwords = customPassArray_;
            // The new password goes first, and the list is stored in the page's order. The reload
            // that follows reads it without reversing, so the new group shows at the top.
            passwords.insert(passwords.begin(), text);
            if (!Store::writeDictToSave(Dictionary{{"CustomPasswords", Value(toArray(passwords))}})) {
                // No group for a password that is not stored.
                errorAlert(kSaveErrorMessage, kSaveErrorTitle);
                return;
            }
            customPassArray_ = std::move(passwords);
            loadTimer_.start(kDelay, [weak] {
                // A non-empty object makes the reload keep the groups as they stand, unsaved moves
                // included.
                if (auto page = weak.lock()) page->loadHud(std::string("Passwords"));
            });
        }
        return;
    }
    if (alert.tag() == kEntryPromptTag && clickedButtonAtIndex == 0) {
        Value universal = stored("UniversalPassword");
        // Only the universal password opens the page. A wrong or empty entry, or no universal
        // password stored at all, shows the prompt again.
        if (!universal.isAbsent() && text == universal.description()) {
            loadTimer_.start(kDelay, [weak] {
                if (auto page = weak.lock()) page->loadHud(std::nullopt);
            });
        } else {
            showLockScreen();
        }
        return;
    }
    // Any other answer, such as "Cancel" on the entry prompt, closes the page.
    doneWithPage();
}

std::shared_ptr<ProgressHUD> CorvanePasswordCustom::showHud(const Rect& frame, const std::string& text) {
    auto hud = std::make_shared<ProgressHUD>(frame);
    Rect b = view()->bounds();
    Point offset = view()->boundsOrigin();
    // The overlay is centred in the visible bounds, offset by the bounds origin so the centring
    // holds while the table is scrolled; for example, bounds of 320 by 480 and a frame of 120 by
    // 120 give 100, 180 plus the origin.
    hud->setFrame(Rect{offset.x + (b.width - frame.width) / 2, offset.y + (b.height - frame.height) / 2, frame.width,
                       frame.height});
    hud->setText(text);
    hud->showInView(*view());
    view()->addSubview(hud);
    return hud;
}

void CorvanePasswordCustom::removeHud(std::shared_ptr<ProgressHUD>& hud) {
    if (!hud) return;
    hud->done();
    hud->hide();
    hud->removeFromSuperview();
    hud.reset();
}

void CorvanePasswordCustom::loadHud(const std::optional<std::string>& object) {
    // An earlier load overlay is removed first, so only one is ever shown.
    removeHud(loadHud_);
    loadHud_ = showHud(kLoadHudFrame, object ? "Adding New Password..." : "Loading Locked Applications...");
    std::weak_ptr<CorvanePasswordCustom> weak = sharedAs<CorvanePasswordCustom>();
    // A load without an object is the first one: it reverses the stored passwords and drops
    // unsaved moves. Any object becomes "NoReverse".
    bool first = !object;
    buildTimer_.start(kDelay, [weak, first] {
        if (auto page = weak.lock()) page->loadAppsAndPassForTable(first ? std::nullopt : std::optional<std::string>("NoReverse"));
    });
}

std::optional<Value> CorvanePasswordCustom::getAppDataFromID(const std::optional<std::string>& bundleID) {
    // Without an identifier or a catalogue there is no record.
    if (!bundleID || !Catalogue::exists()) return std::nullopt;
    // This form builds a new Lookup on each call; loadAppsAndPassForTable uses the two-argument
    // form so one Lookup serves every identifier.
    return getAppDataFromID(bundleID, Catalogue::Lookup());
}

std::optional<Value> CorvanePasswordCustom::getAppDataFromID(const std::optional<std::string>& bundleID,
                                                             const Catalogue::Lookup& catalogue) {
    if (!bundleID) return std::nullopt;
    const Value* record = catalogue.recordForBundleID(*bundleID);
    if (!record) return std::nullopt;
    return *record;
}

std::optional<std::vector<std::string>> CorvanePasswordCustom::reverseArray(const std::optional<std::vector<std::string>>& list) {
    if (!list) return std::nullopt;
    // Returns a reversed copy; an absent list stays absent.
    return std::vector<std::string>(list->rbegin(), list->rend());
}

void CorvanePasswordCustom::loadAppsAndPassForTable(const std::optional<std::string>& object) {
    auto keep = sharedAs<CorvanePasswordCustom>();
    Value universal = stored("UniversalPassword");
    // When no "CustomPasswords" is stored, it is seeded with the universal password so the first
    // visit has that group. A failed seed is reported and the load goes on with what is stored.
    if (stored("CustomPasswords").isAbsent() && !universal.isAbsent() &&
        !Store::writeDictToSave(Dictionary{{"CustomPasswords", Value(Array{Value(universal.description())})}}))
        errorAlert(kSaveErrorMessage, kSaveErrorTitle);

    // A group added while the owner is editing joins the groups as they stand
    // on the page: the moves not yet saved stay where the owner put them.
    std::unordered_map<std::string, Group> working;
    if (object)
        for (Group& group : customArray_) working.try_emplace(group.password, std::move(group));
    else
        moves_.clear();
    customArray_.clear();
    customPassArray_ = storedStrings("CustomPasswords");
    // The dereference holds because the list passed in is present. Stored [universal, a, b] shows
    // as b, a, universal.
    if (!object) customPassArray_ = *reverseArray(customPassArray_);

    Array identifiers;
    Value storedIdentifiers = stored("Identifiers");
    if (const Array* list = storedIdentifiers.asArray()) identifiers = *list;
    // The identifiers of each password, in entry order; the catalogue read once.
    std::unordered_map<std::string, std::vector<std::string>> idsOf;
    for (const Value& entry : identifiers) {
        const std::string* id = stringField(entry, kBundleID);
        auto password = passwordText(entry[kPassword]);
        // Entries lacking an identifier or a password are skipped; within each password, entry
        // order is kept.
        if (id && password) idsOf[*password].push_back(*id);
    }
    std::optional<Catalogue::Lookup> catalogue;

    for (const std::string& password : customPassArray_) {
        // A group the owner was already editing is reused whole, with its unsaved moves, and
        // erased so it is used only once.
        if (auto kept = working.find(password); kept != working.end()) {
            customArray_.push_back(std::move(kept->second));
            working.erase(kept);
            continue;
        }
        Group group{password, {}};
        std::unordered_set<std::string> collected;
        if (auto it = idsOf.find(password); it != idsOf.end()) {
            // The catalogue is opened only once, and only when some password has entries; without
            // a catalogue, a Lookup built from an empty array is used.
            if (!catalogue) catalogue = Catalogue::exists() ? Catalogue::Lookup() : Catalogue::Lookup(Array{});
            for (const std::string& id : it->second) {
                auto record = getAppDataFromID(id, *catalogue);
                // Records without an application name are skipped, and so is a second entry of the
                // same identifier within one group; the same application may still appear in two
                // groups.
                if (!record || !stringField(*record, kAppName) || !collected.insert(id).second) continue;
                group.records.push_back(*record);
            }
        }
        Catalogue::sortByAppName(group.records);
        customArray_.push_back(std::move(group));
    }

    // The load overlay goes before any alert. The "No Locked Apps" alert shows only when the
    // stored list has no entries.
    removeHud(loadHud_);
    if (identifiers.empty()) {
        al_ = std::make_shared<AlertView>("No Locked Apps",
                                          "You need to lock an application first before setting any custom password(s).",
                                          sharedAs<AlertViewDelegate>(), "Dismiss");
        al_->show();
    }
    homeTable_->reloadData();
}

void CorvanePasswordCustom::addNewPassword() {
    // The tag sends the answer to the new-password branch of alertView.
    a_ = makePrompt("New Password", "Create a new password.", "Create", kNewPasswordTag);
    a_->show();
}

void CorvanePasswordCustom::saveInformation() {
    // Repeated taps on "Save" reuse the overlay already shown.
    if (!saveHud_) saveHud_ = showHud(kSaveHudFrame, "Saving Information...");
    std::weak_ptr<CorvanePasswordCustom> weak = sharedAs<CorvanePasswordCustom>();
    // The moves are copied for the case where the page is gone when the timer fires.
    auto moves = moves_;
    // Not the page's to cancel: the owner asked for the save, so it ends even if
    // the page closes while the overlay is drawn.
    RunLoop::main().schedule(kDelay, [weak, moves] {
        if (auto page = weak.lock()) {
            page->actuallySaveData();
        } else if (!saveMoves(moves)) {
            corvane::errorAlert(kSaveErrorMessage, kSaveErrorTitle);
        } else {
            // As in actuallySaveData, kReloadPasswords goes out once "Identifiers" is saved,
            // whether or not the rebuild succeeds.
            if (!rebuildCustomPasswords()) corvane::errorAlert(kSaveErrorMessage, kSaveErrorTitle);
            notify_post(kReloadPasswords);
        }
    });
}

void CorvanePasswordCustom::actuallySaveData() {
    auto keep = sharedAs<CorvanePasswordCustom>();
    // "CustomPasswords" is rebuilt from the stored "Identifiers", so it waits
    // for their save. A save that failed keeps the page open with the moves;
    // the passwords of stored entries did change once "Identifiers" was taken.
    if (!saveMoves(moves_)) return saveFailed();
    // The post below goes out even if the rebuild failed, because the stored entries have already
    // changed.
    bool listed = checkForBlanks();
    notify_post(kReloadPasswords);
    if (!listed) return saveFailed();
    // The overlay is removed before the page closes.
    killSaveHud();
    doneWithPage();
}

void CorvanePasswordCustom::saveFailed() {
    killSaveHud();
    errorAlert(kSaveErrorMessage, kSaveErrorTitle);
}

// The rebuild is the check: the result is whether "CustomPasswords" was written.
bool CorvanePasswordCustom::checkForBlanks() { return rebuildCustomPasswords(); }

void CorvanePasswordCustom::killAlerts() {
    auto keep = sharedAs<CorvanePasswordCustom>();
    bool closes = false;
    for (auto* prompt : {&a_, &al_, &enterPass_}) {
        // Only prompts that are showing are dismissed, without animation and as button
        // kDismissIndex.
        if (!*prompt || !(*prompt)->isVisible()) continue;
        (*prompt)->dismissWithClickedButtonIndex(kDismissIndex, false);
        // A dismissed entry prompt or "No Locked Apps" alert is an answer that
        // closes the page; a dismissed "New Password" prompt is none.
        if (prompt != &a_) closes = true;
    }
    // A dismissed error alert does not close the page.
    if (errorAlert_ && errorAlert_->isVisible()) errorAlert_->dismissWithClickedButtonIndex(kDismissIndex, false);
    if (closes) doneWithPage();
}

void CorvanePasswordCustom::killSaveHud() { removeHud(saveHud_); }

void CorvanePasswordCustom::doneWithPage() {
    if (RootController* root = rootController()) {
        auto keep = root->sharedAs<ViewController>();
        root->dismissViewControllerAnimated(true);
    }
}

void CorvanePasswordCustom::errorAlert(const std::string& message, const std::string& withTitle) {
    // The alert is kept so that killAlerts can dismiss it.
    errorAlert_ = corvane::errorAlert(message, withTitle);
}

void CorvanePasswordCustom::popAllControllers() {
    RootController* root = RootController::shared();
    if (!root) return;
    auto keep = root->sharedAs<ViewController>();
    // Dismisses presented hosts of kind CorvaneCustomPassController one at a time, without
    // animation; the loop stops if a dismissal leaves the same controller presented.
    while (root->presentedViewController() &&
           root->presentedViewController()->isKindOfClass("CorvaneCustomPassController")) {
        auto before = root->presentedViewController();
        root->dismissViewControllerAnimated(false);
        if (root->presentedViewController() == before) break;
    }
}

// ---- Table

CorvanePasswordCustom::Group* CorvanePasswordCustom::group(int section) {
    // Section 0 is the add row, and section n is group n - 1: section 2 is customArray_[1].
    if (section < 1 || section > static_cast<int>(customArray_.size())) return nullptr;
    return &customArray_[static_cast<std::size_t>(section - 1)];
}

// The section count follows customPassArray_. Between saving a new password and the reload, it
// includes a section whose group() is null, and that section shows no rows.
int CorvanePasswordCustom::numberOfSectionsInTableView(TableView&) { return static_cast<int>(customPassArray_.size()) + 1; }

int CorvanePasswordCustom::numberOfRowsInSection(TableView&, int section) {
    if (section == 0) return 1;
    Group* g = group(section);
    return g ? static_cast<int>(g->records.size()) : 0;
}

std::shared_ptr<TableViewCell> CorvanePasswordCustom::cellForRowAtIndexPath(TableView& table, IndexPath path) {
    auto cell = table.dequeueReusableCellWithIdentifier(kCellIdentifier);
    // Both kinds of rows share one reuse identifier, so each pass resets every field it sets.
    if (!cell) cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, kCellIdentifier);
    if (path.section == 0) {
        cell->setText("Add New Password");
        cell->setImage(Image::imageWithContentsOfFile(std::string(kBundlePath) + "/" + kPlusImage));
        cell->setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
        cell->setSelectionStyle(TableViewCellSelectionStyle::Blue);
        return cell;
    }
    cell->setAccessoryType(TableViewCellAccessoryType::None);
    cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    cell->setText("");
    cell->setImage(nullptr);
    Group* g = group(path.section);
    if (!g || path.row < 0 || path.row >= static_cast<int>(g->records.size())) return cell;
    const Value& record = g->records[static_cast<std::size_t>(path.row)];
    if (const std::string* name = stringField(record, kAppName)) cell->setText(*name);
    if (const std::string* icon = stringField(record, kIconPath)) cell->setImage(Image::imageWithContentsOfFile(*icon));
    return cell;
}

std::optional<std::string> CorvanePasswordCustom::titleForHeaderInSection(TableView&, int section) {
    if (section < 1 || section > static_cast<int>(customPassArray_.size())) return std::nullopt;
    // A group's header is its password text.
    return customPassArray_[static_cast<std::size_t>(section - 1)];
}

std::optional<std::string> CorvanePasswordCustom::titleForFooterInSection(TableView&, int section) {
    if (section < 1) return std::nullopt;
    // Groups get an empty footer title, while section 0 gets none.
    return std::string();
}

std::shared_ptr<View> CorvanePasswordCustom::viewForFooterInSection(TableView& table, int section) {
    // Only the last section gets a footer view, sized by kLastFooterSize; every other section has
    // a zero-height footer.
    if (section != numberOfSectionsInTableView(table) - 1) return nullptr;
    return std::make_shared<View>(Rect{0, 0, kLastFooterSize.width, kLastFooterSize.height});
}

std::optional<double> CorvanePasswordCustom::heightForFooterInSection(TableView& table, int section) {
    return section == numberOfSectionsInTableView(table) - 1 ? kLastFooterSize.height : 0.0;
}

// The add row can be neither edited nor moved.
bool CorvanePasswordCustom::canEditRowAtIndexPath(TableView&, IndexPath path) { return path.section != 0; }

bool CorvanePasswordCustom::canMoveRowAtIndexPath(TableView&, IndexPath path) { return path.section != 0; }

TableViewCellEditingStyle CorvanePasswordCustom::editingStyleForRowAtIndexPath(TableView&, IndexPath) {
    // Rows show no delete or insert control; dragging is their only edit.
    return TableViewCellEditingStyle::None;
}

bool CorvanePasswordCustom::shouldIndentWhileEditingRowAtIndexPath(TableView&, IndexPath) { return false; }

IndexPath CorvanePasswordCustom::targetIndexPathForMoveFromRowAtIndexPath(TableView&, IndexPath from, IndexPath proposed) {
    // A drop onto rows 0 or 1 of the add section sends the row back to where it was.
    if (proposed.section == 0 && (proposed.row == 0 || proposed.row == 1)) return from;
    // Another group accepts the drop. Within the same group the row stays put, so order inside a
    // group never changes.
    if (proposed.section != from.section) return proposed;
    return from;
}

void CorvanePasswordCustom::moveRowAtIndexPath(TableView& table, IndexPath from, IndexPath to) {
    // A drop that still lands in section 0 is turned back into the row's own place, so group() is
    // never asked for section 0.
    if (to.section == 0) to = from;
    Group* source = group(from.section);
    Group* target = group(to.section);
    // A move within one group, or from a row that does not exist, changes nothing but the reload.
    if (source && target && source != target && from.row >= 0 && from.row < static_cast<int>(source->records.size())) {
        Value record = source->records[static_cast<std::size_t>(from.row)];
        source->records.erase(source->records.begin() + from.row);
        // Inside the destination group's bounds: a place past its end appends.
        std::size_t at = static_cast<std::size_t>(std::clamp(to.row, 0, static_cast<int>(target->records.size())));
        // The move is keyed by identifier, so moving the same application again replaces the
        // earlier move. A row without an identifier moves on screen only and is never saved.
        if (const std::string* id = stringField(record, kBundleID)) moves_[*id] = target->password;
        target->records.insert(target->records.begin() + static_cast<std::ptrdiff_t>(at), std::move(record));
    }
    // Reloads in every case, so the table shows the groups as they now stand.
    table.reloadData();
}

void CorvanePasswordCustom::didSelectRowAtIndexPath(TableView& table, IndexPath path) {
    table.deselectRowAtIndexPath(path, true);
    // Only the add row does anything when selected; group rows are only deselected.
    if (path.section == 0) addNewPassword();
}

} // namespace corvane
