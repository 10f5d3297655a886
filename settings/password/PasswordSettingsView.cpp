/*
 * Changes either the universal password or the safety word, chosen by isSafetyWordPage, from one
 * text row whose keyboard opens when the page appears. Return saves the text. The safety word is
 * checked and written at once. The password is written after kSaveDelay behind a "Saving" overlay,
 * in one merge that re-keys lock entries and "CustomPasswords". Dismissing any alert by a button
 * schedules this page's removal, while kCorvaneKillAlerts dismisses the page's alerts without
 * removing it.
 */
#include "settings/password/PasswordSettingsView.h"

#include "platform/foundation/DarwinNotifyCenter.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Log.h"
#include "platform/preferences/RootController.h"
#include "settings/root/ErrorAlert.h"
#include "settings/store/NotificationNames.h"
#include "settings/store/PreferenceStore.h"
#include "settings/store/Records.h"

namespace corvane {

using namespace platform;

namespace {

bool lengthAllowed(const std::string& text) {
    // Length is counted in UTF-16 units: two to fifteen pass, so a one-character text or a
    // sixteen-character text is refused.
    std::size_t length = utf16Length(text);
    return length >= 2 && length <= 15;
}

// The password change as one merge: a crash can leave the old state or the new
// one, never lock entries keyed to a password the gate does not know. False
// when the preference file would not take it; then nothing is announced.
bool storeNewPassword(const std::string& text) {
    Dictionary change = PasswordSettingsView::deleteOldPasswordAddNew(text);
    // The new universal password rides in the same dictionary as the re-keyed entries, so all
    // three keys land in a single write.
    change["UniversalPassword"] = Value(text);
    if (!PreferenceStore::writeDictToSave(change)) return false;
    // The companion is told to reload only after the write has succeeded.
    notify_post(kReloadPasswords);
    return true;
}

} // namespace

PasswordSettingsView::PasswordSettingsView() { registerClass(); }

PasswordSettingsView::~PasswordSettingsView() {
    // The observer is removed only if initForContentSize added it.
    if (observing_) NotificationCenter::defaultCenter().removeObserver(this, kCorvaneKillAlerts);
    if (loadHud) loadHud->removeFromSuperview();
}

const runtime::Class& PasswordSettingsView::registerClass() {
    static const runtime::Class& cls = [] () -> const runtime::Class& {
        return runtime::Class::define(kClassName, ListController::registerClass().name());
    }();
    return cls;
}

const runtime::Class& PasswordSettingsView::objectClass() const { return registerClass(); }

std::shared_ptr<PasswordSettingsView> PasswordSettingsView::self() { return sharedAs<PasswordSettingsView>(); }

void PasswordSettingsView::initForContentSize(Size size, const std::string& name) {
    ListController::initForContentSize(size);
    listName = name;
    // The observer holds the page weakly, so it does not keep a closed page alive, and after the
    // page is gone it does nothing.
    std::weak_ptr<PasswordSettingsView> weak = self();
    NotificationCenter::defaultCenter().addObserver(this, kCorvaneKillAlerts, [weak](const Notification&) {
        if (auto page = weak.lock()) page->killAlerts();
    });
    observing_ = true;
    setSpecifiers(loadSpecifiersFromPlistName(isSafetyWordPage() ? "CPSafetyView" : "CPPasswordView"));
    if (auto password = specifierForID("Password")) {
        // A truthy "ShowNumbers" gives a number pad; otherwise an ASCII keyboard, without
        // auto-capitalisation in either case.
        bool numbers = PreferenceStore::getObjectWithKey(std::string("ShowNumbers"), true).truthValue();
        password->setKeyboardType(numbers ? KeyboardType::NumberPad : KeyboardType::ASCIICapable);
        password->setAutocapitalizationType(AutocapitalizationType::None);
        reloadSpecifier(password);
    }
    navigationItem().title = navigationTitle();
}

// For example, a listName of "Password" gives "Change Password".
std::string PasswordSettingsView::navigationTitle() const { return format("Change %@", {listName}); }

void PasswordSettingsView::viewWillAppear(bool animated) {
    ListController::viewWillAppear(animated);
    navigationItem().title = navigationTitle();
}

void PasswordSettingsView::viewDidAppear(bool animated) {
    ListController::viewDidAppear(animated);
    // The keyboard is up as soon as the page shows.
    if (auto row = firstRow()) beginEditing(row);
}

std::shared_ptr<Specifier> PasswordSettingsView::firstRow() const {
    // A second group header before any row means the first section is empty, giving null. The
    // first non-group item is returned only if it is an edit-text row; for example, [Group,
    // EditText] gives the EditText row, and [Group, Group, EditText] gives null.
    bool inFirstSection = false;
    for (const auto& spec : specifiers()) {
        if (spec->cellType() == CellType::Group) {
            if (inFirstSection) return nullptr;
            inFirstSection = true;
            continue;
        }
        return spec->cellType() == CellType::EditText ? spec : nullptr;
    }
    return nullptr;
}

std::string PasswordSettingsView::firstRowText() {
    auto row = firstRow();
    if (!row) return {};
    // Live cell text is preferred because it holds what the owner typed; otherwise the stored
    // value is used, or an empty string if the value is absent.
    if (auto cell = cellForSpecifier(*row)) return cell->text();
    Value value = readPreferenceValue(*row);
    return value.isAbsent() ? std::string() : value.description();
}

void PasswordSettingsView::returnPressed(Specifier&) {
    if (isSafetyWordPage())
        saveNewSafety();
    else
        saveNewPassword();
}

void PasswordSettingsView::saveNewSafety() {
    auto keep = self();
    std::string text = firstRowText();
    // Invalid text stops here with an alert, and nothing is written.
    if (!lengthAllowed(text)) {
        errorAlert("Your safety word must be between 2 and 15 characters.", "Safety Word Error!");
        return;
    }
    if (!PreferenceStore::writeDictToSave(Dictionary{{"SafetyWord", Value(text)}})) {
        errorAlert(kSaveErrorMessage, kSaveErrorTitle);
        return;
    }
    showSuccess(suc, "Safety Word Successfully Changed.");
}

void PasswordSettingsView::saveNewPassword() {
    auto keep = self();
    if (auto row = firstRow(); row && isEditing(*row)) endEditing(*row); // the keyboard goes away
    // The overlay is created only when none exists, so a repeated Return does not stack overlays.
    if (!loadHud) {
        loadHud = std::make_shared<ProgressHUD>(kSavingFrame);
        loadHud->setText("Saving Information...");
        loadHud->showInView(*view());
        view()->addSubview(loadHud);
    }
    // The owner pressed Return: the new password is saved even if the page is
    // closed before the overlay has been drawn. It is held here, not in the page.
    std::string text = firstRowText();
    std::weak_ptr<PasswordSettingsView> weak = self();
    // The text is captured by value. If the page has closed, a valid password is still stored,
    // silently, with no alert.
    RunLoop::main().schedule(kSaveDelay, [weak, text] {
        if (auto page = weak.lock())
            page->actuallySavePassword(text);
        else if (lengthAllowed(text))
            storeNewPassword(text);
    });
}

void PasswordSettingsView::actuallySavePassword(const std::string& text) {
    auto keep = self();
    if (!lengthAllowed(text))
        errorAlert("Your password must be between 2 and 15 characters.", "Password Error!");
    else if (!storeNewPassword(text))
        errorAlert(kSaveErrorMessage, kSaveErrorTitle);
    else
        showSuccess(suca, "Password Successfully Changed.");
    // The overlay is removed whichever alert was shown.
    killLoadHud();
}

Dictionary PasswordSettingsView::deleteOldPasswordAddNew(const std::string& newPassword) {
    // Without a stored old password, heldOld is always false: no entry is re-keyed, and the new
    // password is only appended.
    auto old = passwordText(PreferenceStore::getObjectWithKey(std::string("UniversalPassword"), false));
    auto heldOld = [&old](const Value& password) {
        auto text = passwordText(password);
        return old && text && *text == *old;
    };
    Array identifiers = arrayOf(PreferenceStore::getObjectWithKey(std::string("Identifiers"), false));
    for (Value& entry : identifiers) {
        const Dictionary* fields = entry.asDictionary();
        // Entries that are not dictionaries, or that hold any other password, are left as they
        // are.
        if (!fields || !heldOld(entry[kPassword])) continue; // custom passwords stay
        Dictionary rekeyed = *fields;
        rekeyed[kPassword] = Value(newPassword);
        entry = Value(std::move(rekeyed));
    }
    Array known = arrayOf(PreferenceStore::getObjectWithKey(std::string("CustomPasswords"), false));
    // For example, with old "ab", list ["ab","xy"] and new "cd", the result is ["xy","cd"].
    std::erase_if(known, heldOld);
    known.push_back(Value(newPassword));
    return Dictionary{{"Identifiers", Value(std::move(identifiers))}, {"CustomPasswords", Value(std::move(known))}};
}

void PasswordSettingsView::showSuccess(std::shared_ptr<AlertView>& field, const char* message) {
    // The alert is kept in the given field so that killAlerts can dismiss it later.
    field = std::make_shared<AlertView>("Success!", message, sharedAs<AlertViewDelegate>(), "Dismiss");
    field->show();
}

void PasswordSettingsView::alertView(AlertView& alert, int index) {
    // The page itself dismisses alerts with kDismissIndex, so those dismissals return here without
    // scheduling a removal.
    if (index == kDismissIndex) return;
    auto keep = self();
    endAllEditing();
    std::weak_ptr<PasswordSettingsView> weak = self();
    // The page is held weakly, so a page that has already gone is not touched when the timer
    // fires.
    removeTimer_.start(kRemoveDelay, [weak] {
        if (auto page = weak.lock()) page->removeController();
    });
    alert.dismissWithClickedButtonIndex(kDismissIndex, true);
}

void PasswordSettingsView::removeController() {
    RootController* root = rootController();
    // Only this page goes: the owner may have left it already.
    if (root && root->topViewController().get() == this) root->popViewControllerAnimated(true);
}

void PasswordSettingsView::killAlerts() {
    auto keep = self();
    for (auto* alert : {&suc, &suca, &errorAlert_})
        if (*alert) (*alert)->dismissWithClickedButtonIndex(kDismissIndex, false);
}

void PasswordSettingsView::killLoadHud() {
    if (!loadHud) return;
    loadHud->done();
    loadHud->hide();
    loadHud->removeFromSuperview();
    loadHud.reset();
}

void PasswordSettingsView::errorAlert(const std::string& message, const std::string& title) {
    // The alert is held in errorAlert_ so that killAlerts can dismiss it.
    errorAlert_ = corvane::errorAlert(message, title);
}

void PasswordSettingsView::popAllControllers() {
    RootController* root = RootController::shared();
    if (!root) return;
    auto keep = root->sharedAs<ViewController>();
    while (root->viewControllers().size() > 1) {
        auto top = root->topViewController();
        // As in the other settings page, popping stops at the first page of another class or at
        // the bottom page.
        if (!top || !top->isKindOfClass(kClassName)) break;
        root->popViewControllerAnimated(false);
    }
}

} // namespace corvane
