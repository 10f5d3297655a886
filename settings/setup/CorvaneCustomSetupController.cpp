/*
 * Runs the setup form where the owner enters a safety word, a password and its confirmation. Save
 * commits any editing, shows a "Saving Information..." overlay and schedules a save 0.1 s later.
 * That save checks the values, merges three keys into the preference file, posts the
 * password-reload notification, closes the form and tells the home page to update. Cancel cancels
 * a pending save and closes the form. The keyboard switch clears both password fields and swaps
 * their keyboards. saveTask_, loadHud, IsNumber and errorAlert_ are shared by these paths.
 */
#include "settings/setup/CorvaneCustomSetupController.h"

#include "platform/foundation/DarwinNotifyCenter.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/preferences/RootController.h"
#include "settings/root/ErrorAlert.h"
#include "settings/store/NotificationNames.h"
#include "settings/store/PreferenceStore.h"

#include <optional>
#include <utility>

namespace corvane {

using namespace platform;

namespace {
constexpr const char* kPasswordID = "PasswordID";
constexpr const char* kConfirmPasswordID = "ConfirmPasswordID";

// Length is counted in UTF-16 units of the value's text: "ab" (2) passes, while an empty or absent
// value and 16 units fail.
bool lengthAllowed(const Value& value) {
    std::size_t length = utf16Length(value.description());
    return length >= 2 && length <= 15;
}

// An absent key gives an empty Value; the dictionary is not changed.
Value valueOf(const Dictionary& values, const char* key) {
    auto it = values.find(key);
    return it == values.end() ? Value() : it->second;
}

// The failure of the first check the values fail, as (message, title); none when all hold.
std::optional<std::pair<const char*, const char*>> firstFailure(const Dictionary& values) {
    Value safety = valueOf(values, "SafetyWord"), password = valueOf(values, "Password");
    // grabStrings always adds "ShowNumber", so a size of 4 means all three text fields had values.
    // The checks run in order, and only the first failure is reported.
    if (values.size() != 4) return std::pair{"You must fill out all the text fields.", "Missing Error!"};
    if (!lengthAllowed(safety))
        return std::pair{"Your safety word must be between 2 and 15 characters.", "Safety Word Error!"};
    if (!lengthAllowed(password)) return std::pair{"Your password must be between 2 and 15 characters", "Password Error!"};
    // Compared as text only after both lengths pass, so a short password is reported before a
    // mismatch.
    if (password.description() != valueOf(values, "ConfirmPassword").description())
        return std::pair{"Your passwords do not match up. Please make sure that your password is the same as your "
                         "confirm password.",
                         "Password Error!"};
    return std::nullopt;
}

// The three keys in one merge, then the companion is told. False when the
// preference file would not take them: nothing is announced.
bool storeSetup(const Dictionary& values) {
    // The form's "Password" is stored as "UniversalPassword" and "ShowNumber" as "ShowNumbers", in
    // a single merge.
    if (!PreferenceStore::writeDictToSave(Dictionary{{"SafetyWord", valueOf(values, "SafetyWord")},
                                                     {"UniversalPassword", valueOf(values, "Password")},
                                                     {"ShowNumbers", valueOf(values, "ShowNumber")}}))
        return false;
    // Posted system-wide, and only after the write succeeded.
    notify_post(kReloadPasswords);
    return true;
}
} // namespace

CorvaneCustomSetupController::CorvaneCustomSetupController() = default;

// Removes the kill-alerts observer added in initForContentSize and detaches any overlay that is
// still shown.
CorvaneCustomSetupController::~CorvaneCustomSetupController() {
    NotificationCenter::defaultCenter().removeObserver(this, kCorvaneKillAlerts);
    if (loadHud) loadHud->removeFromSuperview();
}

const runtime::Class& CorvaneCustomSetupController::objectClass() const {
    // Defined once on first call, as a subclass of the list controller's class.
    static runtime::Class& cls = runtime::Class::define("CorvaneCustomSetupController", ListController::registerClass().name());
    return cls;
}

std::shared_ptr<CorvaneCustomSetupController> CorvaneCustomSetupController::self() {
    return sharedAs<CorvaneCustomSetupController>();
}

void CorvaneCustomSetupController::initForContentSize(Size size) {
    ListController::initForContentSize(size);
    // The getter always answers "1". The setter switches to the number pad when the value is true
    // and to ASCII otherwise.
    registerGetter("getPasswordType:", [this](Specifier& spec) { return getPasswordType(spec); });
    registerSetter("setPasswordType:specifier:", [this](const Value& value, Specifier& spec) { setPasswordType(value, spec); });
    setSpecifiers(loadSpecifiersFromPlistName("CPSetupView"));

    // Weak, so the bar buttons, the observer and the timer never keep a closed page alive.
    std::weak_ptr<CorvaneCustomSetupController> weak = self();
    auto save = std::make_shared<BarButtonItem>();
    save->title = "Save";
    save->style = BarButtonItemStyle::Done;
    save->action = [weak] {
        if (auto page = weak.lock()) page->saveInformation();
    };
    auto cancel = std::make_shared<BarButtonItem>();
    cancel->title = "Cancel";
    cancel->style = BarButtonItemStyle::Bordered;
    cancel->action = [weak] {
        if (auto page = weak.lock()) page->doneWithPage();
    };
    navigationItem().rightBarButtonItem = save;
    navigationItem().leftBarButtonItem = cancel;

    // An error alert left open must not outlive the Settings app's session.
    NotificationCenter::defaultCenter().addObserver(this, kCorvaneKillAlerts, [weak](const Notification&) {
        // Index 5 closes the alert without it being taken for a button press.
        if (auto page = weak.lock(); page && page->errorAlert_) page->errorAlert_->dismissWithClickedButtonIndex(5, false);
    });

    // Number pad is the starting type. The timer applies it to the rows 0.5 s later and sets the
    // title.
    IsNumber = true;
    keyboardTimer_.start(0.5, [weak] {
        if (auto page = weak.lock()) page->turnKeyboard();
    });
}

Value CorvaneCustomSetupController::getPasswordType(Specifier&) { return Value("1"); }

void CorvaneCustomSetupController::setPasswordType(const Value& value, Specifier&) { turnToNumeric(value.truthValue()); }

void CorvaneCustomSetupController::turnKeyboard() {
    turnToNumeric(true);
    navigationItem().title = navigationTitle();
}

// Returns the first non-group row if it is an edit-text row and comes before any second group
// header. Any other layout gives null.
std::shared_ptr<Specifier> CorvaneCustomSetupController::safetyWordSpecifier() const {
    bool inFirstGroup = false;
    for (const auto& spec : specifiers()) {
        if (spec->cellType() == CellType::Group) {
            if (inFirstGroup) return nullptr;
            inFirstGroup = true;
            continue;
        }
        return spec->cellType() == CellType::EditText ? spec : nullptr;
    }
    return nullptr;
}

void CorvaneCustomSetupController::turnToNumeric(bool flag) {
    // Holds the page alive for the whole call.
    auto keep = self();
    IsNumber = flag;
    auto password = specifierForID(kPasswordID);
    auto confirm = specifierForID(kConfirmPasswordID);
    for (const auto& spec : {password, confirm}) {
        if (!spec) continue;
        // Both fields are emptied, so switching the keyboard type discards whatever password was
        // typed.
        setPreferenceValue(Value(), *spec);
    }
    // Stops at the first field whose endEditing answers true.
    for (const auto& spec : {password, confirm})
        if (spec && endEditing(*spec)) break;
    for (const auto& spec : {password, confirm}) {
        if (!spec) continue;
        spec->setKeyboardType(flag ? KeyboardType::NumberPad : KeyboardType::ASCIICapable);
        spec->setAutocapitalizationType(AutocapitalizationType::None);
        reloadSpecifier(spec);
    }
}

Dictionary CorvaneCustomSetupController::grabStrings() {
    Dictionary values;
    auto take = [&](const std::shared_ptr<Specifier>& spec, const char* key) {
        if (!spec) return;
        Value value = readPreferenceValue(*spec);
        // Absent values are left out so that firstFailure's count catches an empty field.
        if (!value.isAbsent()) values[key] = value;
    };
    take(specifierForID(kPasswordID), "Password");
    take(specifierForID(kConfirmPasswordID), "ConfirmPassword");
    take(safetyWordSpecifier(), "SafetyWord");
    values["ShowNumber"] = Value(IsNumber);
    return values;
}

void CorvaneCustomSetupController::saveInformation() {
    auto keep = self();
    // Commits editing at most once, trying the confirm field, then the password, then the safety
    // word.
    for (const auto& spec : {specifierForID(kConfirmPasswordID), specifierForID(kPasswordID), safetyWordSpecifier()})
        if (spec && endEditing(*spec)) break;
    // Created only when none exists, so pressing Save again reuses the overlay that is already
    // shown.
    if (!loadHud) {
        loadHud = std::make_shared<ProgressHUD>(Rect{170, 125, 200, 160});
        loadHud->setText("Saving Information...");
        loadHud->showInView(*view());
        view()->addSubview(loadHud);
    }
    // The values are taken now and held by the pending save, not by the page:
    // what the owner saved is stored even if Settings closes the form within the delay.
    Dictionary values = grabStrings();
    std::weak_ptr<CorvaneCustomSetupController> weak = self();
    // A save that is still pending is cancelled, so repeated presses store once, with the latest
    // values.
    RunLoop::main().cancel(saveTask_);
    saveTask_ = RunLoop::main().schedule(0.1, [weak, values] {
        // With the page gone, valid values are stored silently and invalid ones are dropped with
        // no alert.
        if (auto page = weak.lock())
            page->actuallySaveData(values);
        else if (!firstFailure(values))
            storeSetup(values);
    });
}

void CorvaneCustomSetupController::actuallySaveData(const Dictionary& values) {
    auto keep = self();
    // Cleared because the task has run, so a later cancel does not target it.
    saveTask_ = 0;
    if (auto failure = firstFailure(values))
        errorAlert(failure->first, failure->second);
    else if (!storeSetup(values))
        errorAlert(kSaveErrorMessage, kSaveErrorTitle); // the form stays open; the damaged file is left as it is
    else
        doneWithPage();
    // The overlay closes on every outcome: a check failure, a save error or success.
    killLoadHud();
}

void CorvaneCustomSetupController::doneWithPage() {
    auto keep = self();
    // "Cancel" pressed while a save waits for its overlay to be drawn wins: the
    // owner asked for nothing to be stored.
    RunLoop::main().cancel(saveTask_);
    saveTask_ = 0;
    // Both success and Cancel dismiss the form and then post kUpdateHomePage.
    if (RootController* root = rootController()) root->dismissViewControllerAnimated(true);
    NotificationCenter::defaultCenter().postNotification(kUpdateHomePage);
}

void CorvaneCustomSetupController::killLoadHud() {
    // Marks the overlay done, hides it, detaches it and drops it, so the next Save builds a fresh
    // one.
    if (!loadHud) return;
    loadHud->done();
    loadHud->hide();
    loadHud->removeFromSuperview();
    loadHud.reset();
}

void CorvaneCustomSetupController::errorAlert(const std::string& message, const std::string& title) {
    // Kept so the kill-alerts observer can close it; a new error replaces the reference.
    errorAlert_ = corvane::errorAlert(message, title);
}

void CorvaneCustomSetupController::popAllControllers() {
    RootController* root = RootController::shared();
    if (!root) return;
    // Holds the root alive while it dismisses.
    auto keep = root->sharedAs<ViewController>();
    // Dismisses presented setup controllers one at a time. If a dismissal leaves the same
    // controller presented, the loop stops instead of spinning.
    while (root->presentedViewController() && root->presentedViewController()->isKindOfClass("CorvaneSetupController")) {
        auto before = root->presentedViewController();
        root->dismissViewControllerAnimated(false);
        if (root->presentedViewController() == before) break;
    }
}

} // namespace corvane
