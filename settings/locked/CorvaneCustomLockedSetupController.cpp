/*
 * Builds the locked-applications page. initForContentSize reads the stored "Identifiers" into a
 * working copy, asks the catalogue for the records of the locked applications and indexes each
 * identifier's first password. It then sets up an editing-mode table that uses this page as data
 * source and delegate. Each row is an AppCell marked locked, and also marked custom when that
 * first password differs from the universal one. Unlocking a row rewrites the stored list from the
 * working copy, refreshes the index and deletes the affected rows. Done, or the last unlock,
 * dismisses the page through its root controller.
 */
#include "settings/locked/CorvaneCustomLockedSetupController.h"

#include "settings/locked/AppCell.h"
#include "settings/root/CorvaneProSettingsAppDelegate.h"
#include "settings/root/ErrorAlert.h"
#include "settings/store/Catalogue.h"
#include "settings/store/NotificationNames.h"
#include "settings/store/Records.h"

#include "platform/foundation/DarwinNotifyCenter.h"
#include "platform/preferences/ControllerRegistry.h"
#include "platform/preferences/RootController.h"
#include "platform/uikit/Image.h"

#include <algorithm>
#include <set>

namespace corvane {

using namespace platform;

namespace {

// Registration runs during static initialisation, so the class is known under kClassName for the
// bundle before any page is asked for; initForContentSize names kRegistered so the variable counts
// as used.
const bool kRegistered = [] {
    ControllerRegistry::registerClass<CorvaneCustomLockedSetupController>(CorvaneCustomLockedSetupController::kClassName,
                                                                          kBundlePath);
    return true;
}();

using Store = CorvaneProSettingsAppDelegate;

} // namespace

CorvaneCustomLockedSetupController::CorvaneCustomLockedSetupController() = default;

const runtime::Class& CorvaneCustomLockedSetupController::objectClass() const {
    // Runs once per process: the base list controller class is registered before this class is
    // defined on "PSViewController".
    static const runtime::Class& cls = [] () -> const runtime::Class& {
        ListController::registerClass();
        return runtime::Class::define(kClassName, "PSViewController");
    }();
    return cls;
}

void CorvaneCustomLockedSetupController::initForContentSize(Size size) {
    (void)kRegistered;
    lockedApps_.clear();
    identifiersArray_.clear();
    // A missing or non-array value leaves identifiersArray_ empty.
    Value identifiers = Store::getObjectWithKey(std::string("Identifiers"), false);
    if (const Array* stored = identifiers.asArray()) identifiersArray_ = *stored;
    // findLockedApps reads identifiersArray_, so the stored list must be copied in first.
    findLockedApps();

    appTable_ = std::make_shared<TableView>(Rect{0, 0, size.width, size.height}, TableViewStyle::Plain);
    // sharedAs requires the page to already be owned by a shared_ptr when this runs.
    appTable_->setDataSource(sharedAs<TableViewDataSource>());
    appTable_->setDelegate(sharedAs<TableViewDelegate>());
    appTable_->setEditing(true);
    setView(appTable_);
    navigationItem().title = navigationTitle();
    // Each row's custom badge is compared against uniPass_, so it must be read before reloadData
    // at the end.
    uniPass_ = Store::getObjectWithKey(std::string("UniversalPassword"), false);
    indexPasswords();

    auto done = std::make_shared<BarButtonItem>();
    done->title = "Done";
    done->style = BarButtonItemStyle::Done;
    // The button holds only a weak reference, so it does not keep the page alive; a press after
    // the page is gone does nothing.
    std::weak_ptr<CorvaneCustomLockedSetupController> weak = sharedAs<CorvaneCustomLockedSetupController>();
    done->action = [weak] {
        if (auto page = weak.lock()) page->doneWithPage();
    };
    navigationItem().leftBarButtonItem = done;
    ListController::initForContentSize(size);
    appTable_->reloadData();
}

void CorvaneCustomLockedSetupController::loadView() {
    // If the view is asked for before initForContentSize, a plain table of the content size is
    // made; initForContentSize later replaces it unconditionally with the configured one.
    if (!appTable_) appTable_ = std::make_shared<TableView>(Rect{0, 0, contentSize().width, contentSize().height}, TableViewStyle::Plain);
    setView(appTable_);
}

void CorvaneCustomLockedSetupController::findLockedApps() {
    // Without a catalogue lockedApps_ keeps its contents, which initForContentSize has just
    // cleared, so the page shows no rows.
    if (!Catalogue::exists()) return;
    lockedApps_ = Catalogue::lockedRecords(Value(identifiersArray_));
}

void CorvaneCustomLockedSetupController::indexPasswords() {
    firstPassword_.clear();
    for (const Value& entry : identifiersArray_) {
        const std::string* id = stringField(entry, kBundleID);
        if (!id) continue;
        // emplace keeps only the first entry of each identifier, so a later entry's password is
        // ignored; a password that passwordText cannot turn into text is indexed as the empty
        // string.
        firstPassword_.emplace(*id, passwordText(entry[kPassword]).value_or(""));
    }
}

int CorvaneCustomLockedSetupController::numberOfRowsInSection(TableView&, int) {
    return static_cast<int>(lockedApps_.size());
}

std::shared_ptr<TableViewCell> CorvaneCustomLockedSetupController::cellForRowAtIndexPath(TableView& table, IndexPath path) {
    auto cell = std::dynamic_pointer_cast<AppCell>(table.dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!cell) cell = std::make_shared<AppCell>(TableViewCellStyle::Default, kCellIdentifier);
    // A row outside the list gets the cell back without any fields being set.
    if (path.row < 0 || path.row >= static_cast<int>(lockedApps_.size())) return cell;
    const Value& record = lockedApps_[static_cast<std::size_t>(path.row)];
    const std::string* name = stringField(record, kAppName);
    const std::string* id = stringField(record, kBundleID);
    const std::string* icon = stringField(record, kIconPath);
    cell->setAppName(name ? std::optional<std::string>(*name) : std::nullopt);
    cell->setAppIcon(icon ? Image::imageWithContentsOfFile(*icon) : nullptr);
    cell->setAppID(id ? std::optional<std::string>(*id) : std::nullopt);
    // All three flags are set on every pass because a dequeued cell may still carry another row's
    // values.
    cell->setIsLocked(true);
    cell->setIsCustom(false);
    cell->setIsWarning(false);
    if (id) {
        auto it = firstPassword_.find(*id);
        // The row is custom when no universal password is stored or when the first password
        // differs from it; for example, a first password of "1234" against a universal "1234"
        // leaves the badge off.
        if (it != firstPassword_.end() && (uniPass_.isAbsent() || it->second != uniPass_.description()))
            cell->setIsCustom(true);
    }
    cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    return cell;
}

TableViewCellEditingStyle CorvaneCustomLockedSetupController::editingStyleForRowAtIndexPath(TableView&, IndexPath) {
    // Every row offers the delete control, which is titled "Unlock" below.
    return TableViewCellEditingStyle::Delete;
}

std::string CorvaneCustomLockedSetupController::titleForDeleteConfirmationButtonForRowAtIndexPath(TableView&, IndexPath) {
    return "Unlock";
}

void CorvaneCustomLockedSetupController::commitEditingStyle(TableView& table, TableViewCellEditingStyle style,
                                                            IndexPath path) {
    if (style != TableViewCellEditingStyle::Delete) return;
    if (path.row < 0 || path.row >= static_cast<int>(lockedApps_.size())) return;
    // The strong reference keeps the page alive for the whole method, including doneWithPage at
    // the end, which may dismiss it.
    auto keep = sharedAs<CorvaneCustomLockedSetupController>();
    // The record is copied because lockedApps_ is replaced before the method ends.
    const Value record = lockedApps_[static_cast<std::size_t>(path.row)];
    const std::string* idField = stringField(record, kBundleID);
    const std::optional<std::string> id = idField ? std::optional<std::string>(*idField) : std::nullopt;
    const std::vector<std::string> membersList = stringsField(record, kBundleIDs);
    // The folder's member identifiers as a set, so each lookup is by value and duplicates
    // collapse.
    const std::set<std::string> members(membersList.begin(), membersList.end());
    const bool lockAllFolder = Store::getObjectWithKey(std::string("LockAllFolder"), true).truthValue();

    // The first row of each identifier, for the folder's members.
    std::unordered_map<std::string, std::size_t> rowOf;
    // emplace keeps the first row found for each identifier.
    for (std::size_t r = 0; r < lockedApps_.size(); ++r)
        if (const std::string* rowID = stringField(lockedApps_[r], kBundleID)) rowOf.emplace(*rowID, r);

    // removedRecords starts with the swiped row's record, so that row is deleted even when no
    // stored entry matches it.
    Array removedRecords{record};
    std::vector<bool> removedEntry(identifiersArray_.size(), false);
    bool anyRemoved = false;
    Array unlockIdentifiers;
    std::set<std::string> unlockedMembers;
    // Each stored entry is checked against the swiped identifier and, with "LockAllFolder" on,
    // against the folder's members. The swiped identifier joins unlockIdentifiers once for each of
    // its entries. A member joins only once, and not again if it is the swiped identifier itself.
    for (std::size_t i = 0; i < identifiersArray_.size(); ++i) {
        const std::string* entryID = stringField(identifiersArray_[i], kBundleID);
        if (!entryID) continue;
        if (id && *entryID == *id && !removedEntry[i]) {
            unlockIdentifiers.push_back(Value(*id));
            removedEntry[i] = anyRemoved = true;
        }
        if (lockAllFolder && members.count(*entryID)) {
            removedEntry[i] = anyRemoved = true;
            auto row = rowOf.find(*entryID);
            // A member with no row on the page still loses its entries, but is added neither to
            // unlockIdentifiers nor to removedRecords.
            if (row == rowOf.end()) continue;
            if (unlockedMembers.insert(*entryID).second && !(id && *entryID == *id))
                unlockIdentifiers.push_back(Value(*entryID));
            const Value& memberRecord = lockedApps_[row->second];
            if (std::find(removedRecords.begin(), removedRecords.end(), memberRecord) == removedRecords.end())
                removedRecords.push_back(memberRecord);
        }
    }

    if (anyRemoved) {
        // Every entry of an unlocked identifier is marked above, so dropping the
        // marked ones also drops every entry equal to one of them.
        Array kept;
        kept.reserve(identifiersArray_.size());
        for (std::size_t i = 0; i < identifiersArray_.size(); ++i)
            if (!removedEntry[i]) kept.push_back(identifiersArray_[i]);
        // Only "Identifiers" is written here. The page's copy and the password index are changed
        // only after this write succeeds.
        if (!Store::writeDictToSave(Dictionary{{"Identifiers", Value(kept)}})) {
            // Nothing was unlocked: the rows stay as the file has them.
            errorAlert(kSaveErrorMessage, kSaveErrorTitle);
            return;
        }
        identifiersArray_ = std::move(kept);
        indexPasswords();
        // With "Identifiers" stored the unlock has happened, and the rows and
        // posts below follow it even when its record for the companion was not taken.
        if (!Store::writeTempLockApps(unlockIdentifiers, true)) errorAlert(kSaveErrorMessage, kSaveErrorTitle);
        // Both posts follow the writes, so observers of these names find the saved list.
        notify_post(kReloadLockedIcons);
        notify_post(kReloadPhotoCamera);
    }

    // Every row showing a removed record goes, also a second row of the same
    // application, so that the table never keeps a row its list no longer has.
    std::vector<IndexPath> rows;
    Array remaining;
    for (std::size_t r = 0; r < lockedApps_.size(); ++r) {
        // Records are compared by value: every row equal to a removed record goes, so an
        // application listed twice loses both rows.
        if (std::find(removedRecords.begin(), removedRecords.end(), lockedApps_[r]) != removedRecords.end())
            rows.push_back(IndexPath{0, static_cast<int>(r)});
        else
            remaining.push_back(lockedApps_[r]);
    }
    // The list is replaced before deleteRowsAtIndexPaths, so the data source already reports the
    // new row count when the table removes the rows.
    lockedApps_ = std::move(remaining);
    table.deleteRowsAtIndexPaths(rows, TableViewRowAnimation::Right);
    // Deleting the last row closes the page.
    if (lockedApps_.empty()) doneWithPage();
}

void CorvaneCustomLockedSetupController::doneWithPage() {
    if (RootController* root = rootController()) {
        // Holds the root controller while it dismisses what it presents.
        auto keep = root->sharedAs<ViewController>();
        root->dismissViewControllerAnimated(true);
    }
}

void CorvaneCustomLockedSetupController::popAllControllers() {
    RootController* root = RootController::shared();
    if (!root) return;
    auto keep = root->sharedAs<ViewController>();
    // Dismisses presented hosts of kind CorvaneLockedSetupController one at a time, without
    // animation; the loop stops if a dismissal leaves the same controller presented, so it cannot
    // spin.
    while (root->presentedViewController() &&
           root->presentedViewController()->isKindOfClass("CorvaneLockedSetupController")) {
        auto before = root->presentedViewController();
        root->dismissViewControllerAnimated(false);
        if (root->presentedViewController() == before) break;
    }
}

} // namespace corvane
