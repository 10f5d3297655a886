/*
 * Drives the root settings page and each page it opens. At load, Init registers the page classes
 * and closes the pages when the app leaves the foreground. It also turns two Darwin notifications
 * into in-process ones and puts the store's four operations into the page class's method table.
 * When a page is created it checks its requirements, writes missing defaults, may show the
 * password gate, loads the start or home rows, and may wait behind an overlay whose stages and
 * close arrive as notifications. Every prompt names the page as its delegate, and alertView routes
 * each answer by the prompt's tag.
 */
#include "settings/root/CorvaneProSettingsAppDelegate.h"

#include "platform/foundation/DarwinNotifyCenter.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/SpringBoard.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/preferences/ControllerRegistry.h"
#include "platform/preferences/RootController.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Image.h"
#include "settings/root/AdBannerView.h"
#include "settings/root/ErrorAlert.h"
#include "settings/grid/CorvaneAllAppsController.h"
#include "settings/hidden/CorvaneHideAppsController.h"
#include "settings/hidden/CorvaneShowAndLaunchHiddenApps.h"
#include "settings/locked/CorvaneCustomLockedSetupController.h"
#include "settings/locked/CorvanePasswordCustom.h"
#include "settings/password/CorvaneSettingsController.h"
#include "settings/password/PasswordSettingsView.h"
#include "settings/setup/CorvaneCustomSetupController.h"
#include "settings/setup/CorvaneSetupController.h"
#include "settings/store/Catalogue.h"
#include "settings/store/NotificationNames.h"
#include "settings/store/PreferenceStore.h"
#include "settings/store/Records.h"

#include <type_traits>

namespace corvane {

using namespace platform;

namespace {

// The registered name of the root page class. popAllControllers also uses it to decide which pages
// on top of the stack may be popped.
constexpr const char* kClassName = "CorvaneProSettingsAppDelegate";
constexpr const char* kProviderFolder = "/var/mobile/Library/Tesselo";
constexpr const char* kProLibrary = "/Library/MobileSubstrate/DynamicLibraries/CorvanePro.dylib";
constexpr const char* kBackImage = "/System/Library/PreferenceBundles/CorvaneLiteiPadSettings.bundle/BackImage.png";
constexpr const char* kAdUnitID = "a14f9c2e07b3d61";

// The list handed to the overlay together with each stage count from updateAppLoading.
constexpr LoadingOverlay::StageProgress kStageProgress{0.1, 0.25, 0.4, 0.6, 0.8, 1.0};

// The root page class observes the app's lifecycle with this address as its name.
const char kClassObserver = 0;

// Whether typed text is the text of a stored password or safety word. Nothing
// matches a value that is not stored, or not a string or number: its text
// ("(null)", "1" for a boolean) is no password anyone chose.
bool matchesStored(const std::string& typed, const char* key) {
    auto stored = passwordText(PreferenceStore::getObjectWithKey(std::string(key), false));
    return stored && typed == *stored;
}

bool storedBool(const char* key) { return PreferenceStore::getObjectWithKey(std::string(key), true).truthValue(); }

// Counts UTF-16 units as utf16Length reports them, bounds included. A single character gives 1 and
// is refused, two give 2 and pass, and sixteen give 16 and are refused.
bool lengthAllowed(const std::string& text) {
    std::size_t length = utf16Length(text);
    return length >= 2 && length <= 15;
}

using BulkResult = CorvaneProSettingsAppDelegate::BulkResult;

// Lock all: one lock entry per catalogue record, in catalogue order, all with
// the universal password, written in one merge with the record of the change;
// then the change is announced. Without a catalogue nothing is written. A
// catalogue that is there but gives no record (cut short, damaged, emptied)
// locks nothing either: replacing the lock entries with none would unlock
// every application.
BulkResult lockEveryApplication() {
    // A missing catalogue reports Done, so the caller shows no alert even though nothing changed.
    if (!Catalogue::exists()) return BulkResult::Done;
    Value universal = PreferenceStore::getObjectWithKey(std::string("UniversalPassword"), false);
    auto password = passwordText(universal);
    // Absent, the file could not be read (the home page shows only with a
    // password stored), and it would take no write either.
    if (!password) return universal.isAbsent() ? BulkResult::NotSaved : BulkResult::NoPassword;
    Array entries, changed;
    // Records without a bundle identifier string are skipped. Each kept record adds both its lock
    // entry and its identifier, so the change record and the entries list the same applications.
    for (const Value& record : Catalogue::lockAllRecords()) {
        const std::string* id = stringField(record, kBundleID);
        if (!id) continue;
        entries.push_back(makeLockEntry(*id, *password, boolField(record, kIsFolder)));
        changed.push_back(Value(*id));
    }
    if (entries.empty()) return BulkResult::NoApplications;
    // The change record from tempLockAppsEntries and the new lock entries go into one dictionary,
    // so a single write stores both or neither.
    Dictionary values = PreferenceStore::tempLockAppsEntries(changed, false);
    values.emplace("Identifiers", Value(std::move(entries)));
    if (!PreferenceStore::writeDictToSave(values)) return BulkResult::NotSaved;
    // The reload notifications go out only after the merge has succeeded. A refused write returns
    // NotSaved above and announces nothing.
    notify_post(kReloadLockedIcons);
    notify_post(kReloadPhotoCamera);
    return BulkResult::Done;
}

// Unlock all: no lock entries, and with the catalogue the universal password as
// the only one in use and every application recorded as unlocked, in one merge.
BulkResult unlockEveryApplication() {
    // Without a catalogue, the only key written is an empty "Identifiers", which still removes
    // every lock entry.
    Dictionary values;
    if (Catalogue::exists()) {
        Array changed;
        for (const std::string& id : Catalogue::unlockAllBundleIDs()) changed.push_back(Value(id));
        values = PreferenceStore::tempLockAppsEntries(changed, true);
        Array known;
        if (auto password = passwordText(PreferenceStore::getObjectWithKey(std::string("UniversalPassword"), false)))
            known.push_back(Value(*password));
        values.emplace("CustomPasswords", Value(std::move(known)));
    }
    values.emplace("Identifiers", Value(Array{}));
    if (!PreferenceStore::writeDictToSave(values)) return BulkResult::NotSaved;
    notify_post(kReloadLockedIcons);
    notify_post(kReloadPhotoCamera);
    return BulkResult::Done;
}

// Prompts without a text field yield an empty string, so the dispatcher can read the typed text
// before it looks at the tag.
std::string typedText(AlertView& alert) {
    if (alert.alertViewStyle() != AlertViewStyle::SecureTextInput && alert.alertViewStyle() != AlertViewStyle::PlainTextInput)
        return {};
    auto field = alert.textFieldAtIndex(0);
    return field ? field->text() : std::string();
}

// Null fields are skipped, so killAlerts can pass every prompt field whether or not it was ever
// shown. The prompt closes without animation and with kSilentDismissIndex as its clicked index.
void dismissSilently(const std::shared_ptr<AlertView>& alert) {
    if (alert) alert->dismissWithClickedButtonIndex(CorvaneProSettingsAppDelegate::kSilentDismissIndex, false);
}

// Turns the process-wide "loaded" signal into two in-process notifications. The check notification
// is posted first and the done notification second, so pages can look at the loaded applications
// before the waiting overlay closes.
void appsAllLoaded(const char*) {
    auto& center = NotificationCenter::defaultCenter();
    center.postNotification(kCheckOnApplicationsCVP);
    center.postNotification(kCorvaneDoneWaiting);
}

// Each Darwin ping becomes one kCheckOnAppLoading post, which moves an open overlay one stage
// forward through updateAppLoading.
void checkOnApps(const char*) { NotificationCenter::defaultCenter().postNotification(kCheckOnAppLoading); }

// Defined once, on first use, as a subclass of ListController's registered class. Init and
// objectClass therefore share the same class object, and the methods Init installs are seen by
// every page.
runtime::Class& rootClass() {
    static runtime::Class& cls = runtime::Class::define(kClassName, ListController::registerClass().name());
    return cls;
}

} // namespace

// Runs when the library is loaded, before any page exists. Everything here is process-wide: class
// registrations, the lifecycle and Darwin observers, and the method-table entries.
__attribute__((constructor)) void Init() {
    Log::write(format("Corvane Lite iPad %@: Loaded in settings", {"1.0"}));
    ControllerRegistry::registerClass<CorvaneProSettingsAppDelegate>(kClassName, kBundlePath);
    ControllerRegistry::registerClass<CorvaneSetupController>("CorvaneSetupController", kBundlePath);
    ControllerRegistry::registerClass<CorvaneCustomSetupController>("CorvaneCustomSetupController", kBundlePath);
    ControllerRegistry::registerClass<CorvaneSettingsController>(CorvaneSettingsController::kClassName, kBundlePath);
    ControllerRegistry::registerClass<PasswordSettingsView>(PasswordSettingsView::kClassName, kBundlePath);

    auto& center = NotificationCenter::defaultCenter();
    // The app resigning active or entering the background closes the change pages and their
    // prompts. The observer token is the address of kClassObserver, not a page, so this outlives
    // every page.
    for (const char* name : {UIApplicationWillResignActiveNotification, UIApplicationDidEnterBackgroundNotification})
        center.addObserver(&kClassObserver, name, [](const Notification&) { CorvaneProSettingsAppDelegate::popAllControllers(); });
    auto& darwin = DarwinNotifyCenter::shared();
    // Registered once per process. They forward into NotificationCenter, where each page that
    // passed its requirement check observes them.
    darwin.addObserver(kAppsLoaded, &appsAllLoaded);
    darwin.addObserver(kCheckOnApps, &checkOnApps);

    // The store is offered as class operations in the class's method table, so
    // that whoever loaded the bundle reaches them by selector, as by name.
    static_assert(std::is_same_v<decltype(&CorvaneProSettingsAppDelegate::getObjectWithKey), GetObjectWithKeyFunction>);
    static_assert(std::is_same_v<decltype(&CorvaneProSettingsAppDelegate::writeDictToSave), WriteDictToSaveFunction>);
    static_assert(
        std::is_same_v<decltype(&CorvaneProSettingsAppDelegate::removeObjectForMyKey), RemoveObjectForMyKeyFunction>);
    static_assert(std::is_same_v<decltype(&CorvaneProSettingsAppDelegate::writeTempLockApps), WriteTempLockAppsFunction>);
    // Each selector gets the static function of the same name. The asserts above keep the
    // reinterpret_cast from hiding a signature change.
    auto& cls = rootClass();
    cls.setMethod("+getObjectWithKey:isBool:", reinterpret_cast<runtime::IMP>(&CorvaneProSettingsAppDelegate::getObjectWithKey));
    cls.setMethod("+writeDictToSave:", reinterpret_cast<runtime::IMP>(&CorvaneProSettingsAppDelegate::writeDictToSave));
    cls.setMethod("+removeObjectForMyKey:", reinterpret_cast<runtime::IMP>(&CorvaneProSettingsAppDelegate::removeObjectForMyKey));
    cls.setMethod("+writeTempLockApps:isUnlocking:", reinterpret_cast<runtime::IMP>(&CorvaneProSettingsAppDelegate::writeTempLockApps));
}

CorvaneProSettingsAppDelegate::CorvaneProSettingsAppDelegate() = default;

// observing_ is set only by observeNotifications, which runs only after checkRequirements passes.
// A page that failed the check removes nothing.
CorvaneProSettingsAppDelegate::~CorvaneProSettingsAppDelegate() {
    if (observing_) {
        auto& center = NotificationCenter::defaultCenter();
        for (const char* name : {kCheckOnAppLoading, kCorvaneDoneWaiting, kCorvaneKillAlerts, kUpdateHomePage})
            center.removeObserver(this, name);
    }
}

const runtime::Class& CorvaneProSettingsAppDelegate::objectClass() const { return rootClass(); }

// Only works once the page is owned by a shared_ptr. The weak captures in timers, observers and
// buttons all come from here.
std::shared_ptr<CorvaneProSettingsAppDelegate> CorvaneProSettingsAppDelegate::self() {
    return sharedAs<CorvaneProSettingsAppDelegate>();
}

// ---- Store operations

Value CorvaneProSettingsAppDelegate::getObjectWithKey(const std::optional<std::string>& key, bool isBool) {
    // Each of the four operations forwards to PreferenceStore unchanged, so pages and method-table
    // callers share one store.
    return PreferenceStore::getObjectWithKey(key, isBool);
}

bool CorvaneProSettingsAppDelegate::writeDictToSave(const std::optional<Dictionary>& entries) {
    return PreferenceStore::writeDictToSave(entries);
}

bool CorvaneProSettingsAppDelegate::removeObjectForMyKey(const std::optional<std::string>& key) {
    return PreferenceStore::removeObjectForMyKey(key);
}

bool CorvaneProSettingsAppDelegate::writeTempLockApps(const std::optional<Array>& apps, bool isUnlocking) {
    return PreferenceStore::writeTempLockApps(apps, isUnlocking);
}

// ---- Creation

void CorvaneProSettingsAppDelegate::initForContentSize(Size size) {
    // The title, the header height and every action, getter and setter are registered before the
    // requirement check. If the check fails, the page keeps them but loads no rows and observes
    // nothing.
    ListController::initForContentSize(size);
    navigationItem().title = navigationTitle();
    // Room for the banner above the rows.
    setTableHeaderHeight(AdBannerView::kLeaderboard.height);
    registerAction("forgotPassword", [this](Specifier&) { forgotPassword(); });
    registerHomePageOperations();

    if (!checkRequirements()) return;
    observeNotifications();
    // Restarts the stage count for this page, so the overlay's stages begin from the first.
    AppLoading = 0;
    // The owner hears once of the writes that were refused here, however many.
    bool saved = true;
    // Written only on the very first opening. The defaults include LockSelf on and record
    // FirstOpened, so later openings skip this.
    if (getObjectWithKey(std::string("FirstOpened"), false).isAbsent()) saved = writeFirstOpeningDefaults();
    Value universal = getObjectWithKey(std::string("UniversalPassword"), false);
    // Seeds the known-password list with the universal password once, when the list is missing.
    // The write is placed before "&& saved" so it runs even after an earlier refusal. The reverse
    // order would skip it.
    if (getObjectWithKey(std::string("CustomPasswords"), false).isAbsent() && !universal.isAbsent())
        saved = writeDictToSave(Dictionary{{"CustomPasswords", Array{universal}}}) && saved;
    // The gate appears only when LockSelf is on and a password exists. On a first opening LockSelf
    // is on but there is no password yet, so the start rows load with no gate.
    if (getObjectWithKey(std::string("LockSelf"), true).truthValue() && !universal.isAbsent()) showLockScreen();
    if (!universal.isAbsent()) {
        loadRows("CPHomeView");
    } else {
        // The start page also switches LockSelf on and the launch button off, so the gate guards
        // the page once a password is set.
        loadRows("CPStartView");
        saved = writeDictToSave(Dictionary{{"LockSelf", true}, {"LaunchButton", false}}) && saved;
    }
    if (getObjectWithKey(std::string("NewLock"), false).isAbsent()) {
        // The catalogue is rebuilt even when the mark is refused: the pages need
        // it, and the next opening only asks for it again.
        saved = writeDictToSave(Dictionary{{"NewLock", "NewMethod"}}) && saved;
        // "NewLock" now records the provider's rebuild as asked for, so the
        // request goes out even when the page is closed before its overlay shows.
        std::weak_ptr<CorvaneProSettingsAppDelegate> weak = self();
        // Waits half a second before showing the overlay. If the page is gone by then, delayLoad
        // still posts the rebuild request without an overlay.
        RunLoop::main().schedule(0.5, [weak] {
            if (auto page = weak.lock())
                page->showWaitingScreen();
            else
                delayLoad();
        });
    }
    // However many writes failed above, at most one error alert appears.
    if (!saved) errorAlert(kSaveErrorMessage, kSaveErrorTitle);
}

// A missing provider folder is reported first. The Pro library is checked only when the folder
// exists, so the two messages never both apply. Both alerts have no delegate, so their buttons
// only close them.
bool CorvaneProSettingsAppDelegate::checkRequirements() {
    const char* title = nullptr;
    const char* message = nullptr;
    const char* button = nullptr;
    if (!FileManager::fileExists(kProviderFolder)) {
        title = "Missing Requirement!";
        message = "You must have Tesselo installed via Cydia to use Corvane Lite! If you have uninstalled it, please "
                  "reinstall then setup Corvane Lite again.";
        button = "I Understand";
    } else if (FileManager::fileExists(kProLibrary)) {
        title = "Error!";
        message = "You have Corvane Pro installed. Please uninstall Corvane Lite as this is the stripped version of "
                  "Corvane Pro.";
        button = "Close";
    }
    if (!title) return true;
    messageAlert_ = std::make_shared<AlertView>(title, message, std::weak_ptr<AlertViewDelegate>(), button);
    messageAlert_->show();
    return false;
}

// Each observer holds the page weakly and calls the given member function only while the page
// lives. Using `this` as the observer token lets the destructor remove all four by name.
void CorvaneProSettingsAppDelegate::observeNotifications() {
    auto& center = NotificationCenter::defaultCenter();
    std::weak_ptr<CorvaneProSettingsAppDelegate> weak = self();
    auto on = [&](const char* name, void (CorvaneProSettingsAppDelegate::*handler)()) {
        center.addObserver(this, name, [weak, handler](const Notification&) {
            if (auto page = weak.lock()) ((*page).*handler)();
        });
    };
    on(kCorvaneKillAlerts, &CorvaneProSettingsAppDelegate::killAlerts);
    on(kCorvaneDoneWaiting, &CorvaneProSettingsAppDelegate::doneWaiting);
    on(kCheckOnAppLoading, &CorvaneProSettingsAppDelegate::updateAppLoading);
    on(kUpdateHomePage, &CorvaneProSettingsAppDelegate::willLoadHomePage);
    observing_ = true;
}

// The enable flag file is created before the write and apart from it, so Corvane is enabled even
// if the defaults are refused.
bool CorvaneProSettingsAppDelegate::writeFirstOpeningDefaults() {
    FileManager::createFile(kEnableFlagPath);
    return writeDictToSave(Dictionary{
        {"LaunchButton", false},   {"NoEnterButton", false},   {"LockWiggle", false},
        {"LockAppDelete", false},  {"DelayLock", false},       {"LockSelf", true},
        {"ShowNumbers", true},     {"FastLock", true},         {"LockAllFolder", false},
        {"EnableOnPhone", false},  {"HiddenApplications", Array{}}, {"Version", "1.0"},
        {"iOS6", "Installed"},     {"FirstOpened", "Approved"},
    });
}

void CorvaneProSettingsAppDelegate::loadRows(const char* listName) {
    showRowsWithOneRead([&] { setSpecifiers(loadSpecifiersFromPlistName(listName)); });
}

void CorvaneProSettingsAppDelegate::viewWillAppear(bool animated) {
    showRowsWithOneRead([&] { ListController::viewWillAppear(animated); });
}

// Nested calls run directly. Only the outermost call sets the flag and afterwards drops the cached
// values, so the next showing reads the store again. For example, loadRows inside viewWillAppear
// reads the store at most once.
void CorvaneProSettingsAppDelegate::showRowsWithOneRead(const std::function<void()>& showRows) {
    if (showingRows_) return showRows();
    showingRows_ = true;
    showRows();
    showingRows_ = false;
    rowValues_.reset();
}

// Outside a showing, each call reads the store on its own. A key missing from the cached values
// reads as false.
bool CorvaneProSettingsAppDelegate::rowBool(const char* key) {
    if (!showingRows_) return storedBool(key);
    // Read when the first switch asks, so that rows that are not drawn read nothing.
    if (!rowValues_) rowValues_ = PreferenceStore::readAll();
    auto it = rowValues_->find(key);
    return it != rowValues_->end() && it->second.truthValue();
}

// ---- Loading overlay

void CorvaneProSettingsAppDelegate::delayLoad() { notify_post(kGrabInfo); }

// The overlay covers the rows, and touches on the table stay off until doneWaiting. The rebuild
// request goes out at once.
void CorvaneProSettingsAppDelegate::showWaitingScreen() {
    Hud = std::make_unique<LoadingOverlay>(*view(), Rect{136, 275, 200, 205}, "Loading Corvane Lite...", "Initializing...");
    table()->setUserInteractionEnabled(false);
    delayLoad();
}

// The count grows on every ping even without an overlay. Only an open overlay shows the stage.
void CorvaneProSettingsAppDelegate::updateAppLoading() {
    ++AppLoading;
    if (Hud) Hud->showStage(AppLoading, kStageProgress);
}

// Without an overlay this returns at once, so a done signal meant for another page changes nothing
// here.
void CorvaneProSettingsAppDelegate::doneWaiting() {
    if (!Hud) return;
    Hud->close();
    Hud.reset();
    table()->setUserInteractionEnabled(true);
}

void CorvaneProSettingsAppDelegate::willLoadHomePage() {
    // Acts only while the start rows are showing (the "Setup" row exists) and a password has just
    // been stored. This makes the switch to the home rows happen once.
    if (!specifierForID("Setup") || getObjectWithKey(std::string("UniversalPassword"), false).isAbsent()) return;
    // Holds the page while its rows are replaced and the alert is shown.
    auto keep = self();
    for (const char* row : {"Setup", "Title", "Email"}) removeSpecifierID(row);
    loadRows("CPHomeView");
    navigationItem().title = navigationTitle();
    messageAlert_ = std::make_shared<AlertView>(
        "Enable Corvane Switch",
        "If you turn off the enable corvane switch then even if you open a locked app the password screen will not "
        "appear. So you just turn off corvane when you are using the device yourself. But when others want to use it, "
        "just quickly enable corvane and have all your apps locked.",
        std::weak_ptr<AlertViewDelegate>(), "Dismiss");
    messageAlert_->show();
}

// ---- Closing

void CorvaneProSettingsAppDelegate::popAllControllers() {
    // Prompts are closed before any page is popped, so no alert stays on screen above a popped
    // page.
    NotificationCenter::defaultCenter().postNotification(kCorvaneKillAlerts);
    CorvaneSettingsController::popAllControllers();
    PasswordSettingsView::popAllControllers();
    CorvaneCustomLockedSetupController::popAllControllers();
    CorvaneAllAppsController::popAllControllers();
    CorvaneCustomSetupController::popAllControllers();
    CorvaneHideAppsController::popAllControllers();
    CorvaneShowAndLaunchHiddenApps::popAllControllers();
    // Pops only while more than one controller remains and the top one is a root page. The loop
    // stops at the first page of another class. keep holds the root controller through the pops.
    if (RootController* root = RootController::shared()) {
        auto keep = root->sharedAs<ViewController>();
        while (root->viewControllers().size() > 1) {
            auto top = root->topViewController();
            if (!top || !top->isKindOfClass(kClassName)) break;
            root->popViewControllerAnimated(false);
        }
    }
    // CorvanePasswordCustom closes here.
    CorvanePasswordCustom::popAllControllers();
}

void CorvaneProSettingsAppDelegate::killAlerts() {
    auto keep = self();
    // Twelve prompt fields are closed. The fields keep their objects, and a later prompt of the
    // same kind replaces them.
    for (auto* prompt : {&passwordSheet, &pas, &passwordSheetNum, &passwordNum, &enterPass, &enterPassq, &forgotSheet,
                         &showPasswordSheet, &passwordShownAlert_, &messageAlert_, &errorAlert_, &respringAlert_})
        dismissSilently(*prompt);
    for (auto* sheet : {&lockSheet_, &unlockSheet_})
        if (*sheet) (*sheet)->dismissWithClickedButtonIndex(kSilentDismissIndex, false);
}

// Prompts close before the rows are removed, which leaves the page empty.
void CorvaneProSettingsAppDelegate::removeAllSpecifiersAndKillAlerts() {
    killAlerts();
    removeAllSpecifiers();
}

// ---- Gate and recovery

std::shared_ptr<AlertView> CorvaneProSettingsAppDelegate::makePrompt(const std::string& title, const std::string& message,
                                                                    const std::vector<std::string>& buttons, int tag,
                                                                    bool withField, const std::string& placeholder) {
    // Every prompt has the page as its delegate and no cancel title. Its tag is the only thing
    // alertView uses to tell prompts apart.
    auto alert = std::make_shared<AlertView>(title, message, self(), "", buttons);
    alert->setTag(tag);
    if (withField) {
        alert->setAlertViewStyle(AlertViewStyle::SecureTextInput);
        alert->textFieldAtIndex(0)->setPlaceholder(placeholder);
    }
    return alert;
}

void CorvaneProSettingsAppDelegate::showLockScreen() {
    // Drops any earlier gate first, so the field always refers to the gate now on screen.
    passwordSheet.reset();
    bool noEnterButton = getObjectWithKey(std::string("NoEnterButton"), true).truthValue();
    const char* title = "Enter Your Password";
    const char* message = "Please enter your password to access Corvane Lite.";
    // Without an Enter button, the field's delegate checks every keystroke, and the only button
    // leads to the safety word.
    if (noEnterButton) {
        passwordSheet = makePrompt(title, message, {"Forgot Password"}, kGateTag, true, "Enter Password");
        passwordSheet->textFieldAtIndex(0)->setDelegate(self());
    } else {
        passwordSheet = makePrompt(title, message, {"Enter", "Forgot Pass"}, kGateTag, true, "Enter Password");
    }
    auto back = std::make_shared<Button>(Rect{8, 5, 35, 35});
    back->setImage(Image::imageWithContentsOfFile(kBackImage));
    back->setShowsTouchWhenHighlighted(true);
    std::weak_ptr<CorvaneProSettingsAppDelegate> weak = self();
    // The back button's action holds the page weakly and closes it through popThisController.
    back->setAction([weak](Button&) {
        if (auto page = weak.lock()) page->popThisController();
    });
    passwordSheet->addSubview(back);
    bool numbers = getObjectWithKey(std::string("ShowNumbers"), true).truthValue();
    // The keyboard matches the stored password type.
    passwordSheet->textFieldAtIndex(0)->setKeyboardType(numbers ? KeyboardType::NumberPad : KeyboardType::Default);
    passwordSheet->show();
}

bool CorvaneProSettingsAppDelegate::textField(TextField& field, Range, const std::string& replacement) {
    // Only the gate's own field is checked. Every other field edits freely.
    if (!passwordSheet || passwordSheet->textFieldAtIndex(0).get() != &field) return true;
    // Appends the new text to what is already there. For example, with "1234" stored, a field
    // holding "123" and a typed "4", the passwords match and the gate closes with index 1. On the
    // one-button gate, index 1 does nothing in alertView, so the page simply opens.
    if (matchesStored(field.text() + replacement, "UniversalPassword")) {
        // A local copy keeps the gate alive while it is dismissed, even if alertView resets
        // passwordSheet in the meantime.
        auto gate = passwordSheet;
        gate->dismissWithClickedButtonIndex(1, true);
    }
    return true;
}

void CorvaneProSettingsAppDelegate::popThisController() {
    auto keep = self();
    // Closes the gate first, then empties the page and its prompts.
    if (passwordSheet) passwordSheet->dismissWithClickedButtonIndex(kSilentDismissIndex, true);
    removeAllSpecifiersAndKillAlerts();
}

void CorvaneProSettingsAppDelegate::forgotPass() {
    // Cancel, at index 0, goes back to the gate. Enter, at index 1, checks the safety word.
    forgotSheet = makePrompt("Enter Your Safety Word", "Please enter your safety word to view your password.",
                             {"Cancel", "Enter"}, kForgotTag, true, "Enter Safety Word");
    forgotSheet->show();
}

void CorvaneProSettingsAppDelegate::showPassword() {
    // A stored value that is not text shows as an empty password.
    std::string password = passwordText(getObjectWithKey(std::string("UniversalPassword"), false)).value_or("");
    showPasswordSheet = makePrompt("Correct!", format("Your password is:%@", {password}), {"Dismiss"}, kShowPasswordTag,
                                   false, "");
    showPasswordSheet->show();
}

void CorvaneProSettingsAppDelegate::forgotPassword() {
    // Unlike forgotPass, Enter is at index 0 here, which the kSafetyWordCheckTag case relies on.
    enterPassq = makePrompt("Enter Your Safety Word", "Please enter your safety word to continue.", {"Enter", "Cancel"},
                            kSafetyWordCheckTag, true, "Enter Safety Word");
    enterPassq->show();
}

void CorvaneProSettingsAppDelegate::errorAlert(const std::string& message, const std::string& title) {
    errorAlert_ = corvane::errorAlert(message, title);
}

void CorvaneProSettingsAppDelegate::alertView(AlertView& alert, int index) {
    // keep holds the page while handlers replace prompt fields. The typed text is read before any
    // handler can replace the alert.
    auto keep = self();
    std::string text = typedText(alert);
    switch (alert.tag()) {
    case kGateTag:
        // One button means the gate has no Enter. Its only button, index 0, is Forgot Password.
        if (alert.numberOfButtons() == 1) {
            if (index == 0) forgotPass();
        } else if (index == 0) {
            // A wrong password shows a fresh gate. A right one lets the gate close and leaves the
            // page open.
            if (!matchesStored(text, "UniversalPassword")) showLockScreen();
        } else if (index == 1) {
            forgotPass();
        }
        break;
    case kForgotTag:
        if (index == 1) {
            if (matchesStored(text, "SafetyWord"))
                showPassword();
            else
                forgotPass();
        } else if (index == 0) {
            showLockScreen();
        }
        break;
    case kShowPasswordTag:
        showLockScreen();
        break;
    case kTypeWarningTag:
        // Continue, at index 0, asks for the current password. Cancel puts the switch back to the
        // stored type.
        if (index == 0)
            showTypeCheck();
        else
            setPreferenceBack();
        break;
    case kTypeCheckTag:
        // Only Enter with the right password goes on to the new-password prompt. Every other
        // answer puts the switch back, and a wrong password also shows an error.
        if (index == 0 && matchesStored(text, "UniversalPassword")) {
            showNewPassword();
            break;
        }
        if (index == 0) errorAlert("Your password is incorrect.", "Password Error");
        setPreferenceBack();
        break;
    case kNewPasswordTag:
        if (index == 0) {
            if (lengthAllowed(text))
                changePasswordType(text);
            else
                errorAlert("Your password must be between 2 and 15 characters", "Password Error!");
        }
        // Runs after a change too. By then ShowNumbers holds the new type, so the row shows it.
        setPreferenceBack();
        break;
    case kChangePasswordTag:
    case kChangeSafetyWordTag:
        // Both change prompts need the current password, and their tag decides which page opens:
        // "Password" or "Safety Word".
        if (index != 0) break;
        if (matchesStored(text, "UniversalPassword")) {
            auto change = std::make_shared<PasswordSettingsView>();
            change->initForContentSize(kChangePageSize, alert.tag() == kChangePasswordTag ? "Password" : "Safety Word");
            if (RootController* root = RootController::shared()) root->pushViewController(change, true);
        } else {
            errorAlert("Your password is incorrect.", "Password Error");
        }
        break;
    case kRespringTag:
        if (index == 0)
            prepToRespring();
        else
            cancelRespring();
        break;
    case kSafetyWordCheckTag:
        // Only Enter, at index 0, is checked. The password is shown in a plain alert with no
        // delegate, so closing it leads nowhere.
        if (index != 0) break;
        if (matchesStored(text, "SafetyWord")) {
            std::string password = passwordText(getObjectWithKey(std::string("UniversalPassword"), false)).value_or("");
            passwordShownAlert_ = std::make_shared<AlertView>("Correct!", format("Your password is:%@", {password}),
                                                              std::weak_ptr<AlertViewDelegate>(), "Dismiss");
            passwordShownAlert_->show();
        } else {
            errorAlert("Your safety word is incorrect.", "Safety Word Error");
        }
        break;
    default:
        break;
    }
}

// ---- Home page: switches

void CorvaneProSettingsAppDelegate::registerHomePageOperations() {
    // Wraps member functions as closures that capture this, so the rows' selectors call this page.
    auto getter = [this](const char* selector, Value (CorvaneProSettingsAppDelegate::*fn)(Specifier&)) {
        registerGetter(selector, [this, fn](Specifier& spec) { return (this->*fn)(spec); });
    };
    auto setter = [this](const char* selector, void (CorvaneProSettingsAppDelegate::*fn)(const Value&, Specifier&)) {
        registerSetter(selector, [this, fn](const Value& value, Specifier& spec) { (this->*fn)(value, spec); });
    };
    auto action = [this](const char* selector, void (CorvaneProSettingsAppDelegate::*fn)()) {
        registerAction(selector, [this, fn](Specifier&) { (this->*fn)(); });
    };
    getter("getDylibSettings:", &CorvaneProSettingsAppDelegate::getDylibSettings);
    setter("corvaneDylib:specifier:", &CorvaneProSettingsAppDelegate::corvaneDylib);
    getter("getLockSettings:", &CorvaneProSettingsAppDelegate::getLockSettings);
    setter("lockSettings:specifier:", &CorvaneProSettingsAppDelegate::lockSettings);
    getter("getPhoneStatus:", &CorvaneProSettingsAppDelegate::getPhoneStatus);
    setter("phoneStatus:specifier:", &CorvaneProSettingsAppDelegate::phoneStatus);
    getter("getSettingsStatus:", &CorvaneProSettingsAppDelegate::getSettingsStatus);
    setter("willSetSettings:specifier:", &CorvaneProSettingsAppDelegate::willSetSettings);
    getter("getPasswordType:", &CorvaneProSettingsAppDelegate::getPasswordType);
    setter("setPasswordType:specifier:", &CorvaneProSettingsAppDelegate::setPasswordType);
    getter("getFastSettings:", &CorvaneProSettingsAppDelegate::getFastSettings);
    setter("corvaneFast:specifier:", &CorvaneProSettingsAppDelegate::corvaneFast);
    action("lockAllApps", &CorvaneProSettingsAppDelegate::lockAllApps);
    action("unlockAllApps", &CorvaneProSettingsAppDelegate::unlockAllApps);
    action("changePassword", &CorvaneProSettingsAppDelegate::changePassword);
    action("changeSafetyWord", &CorvaneProSettingsAppDelegate::changeSafetyWord);
}

// Shows the save error on any refused write, so callers only need to check the result.
bool CorvaneProSettingsAppDelegate::save(const Dictionary& entries) {
    if (writeDictToSave(entries)) return true;
    errorAlert(kSaveErrorMessage, kSaveErrorTitle);
    return false;
}

// Stores the truth value as a boolean. On a refused write, both the row's value and its cell go
// back to what the store holds.
void CorvaneProSettingsAppDelegate::saveSwitch(const char* key, const Value& value, Specifier& specifier) {
    if (save(Dictionary{{key, Value(value.truthValue())}})) return;
    // The row goes back to what is stored.
    Value stored(storedBool(key));
    specifier.setProperty(stored, Specifier::kValue);
    if (auto cell = cellForSpecifier(specifier)) cell->showValue(stored);
}

Value CorvaneProSettingsAppDelegate::getDylibSettings(Specifier&) {
    // The switch reads the flag file's presence, not the store.
    return Value(FileManager::fileExists(kEnableFlagPath) ? "1" : "0");
}

void CorvaneProSettingsAppDelegate::corvaneDylib(const Value& value, Specifier&) {
    // The flag file's existence is the switch; the enforcer and the guard look for it.
    if (value.truthValue())
        FileManager::createFile(kEnableFlagPath);
    else
        FileManager::removeItem(kEnableFlagPath);
}

Value CorvaneProSettingsAppDelegate::getLockSettings(Specifier&) { return Value(rowBool("LockSelf")); }

void CorvaneProSettingsAppDelegate::lockSettings(const Value& value, Specifier& specifier) {
    saveSwitch("LockSelf", value, specifier);
}

Value CorvaneProSettingsAppDelegate::getPhoneStatus(Specifier&) { return Value(rowBool("EnableOnPhone")); }

void CorvaneProSettingsAppDelegate::phoneStatus(const Value& value, Specifier& specifier) {
    saveSwitch("EnableOnPhone", value, specifier);
}

namespace {
// The two switches served by getSettingsStatus: and willSetSettings:specifier:.
const char* settingsKeyFor(const std::string& identifier) {
    if (identifier == "LockIcon") return "LockWiggle";
    if (identifier == "LockDeletion") return "LockAppDelete";
    return nullptr;
}
} // namespace

Value CorvaneProSettingsAppDelegate::getSettingsStatus(Specifier& specifier) {
    const char* key = settingsKeyFor(specifier.identifier());
    return key ? Value(rowBool(key)) : Value("0");
}

void CorvaneProSettingsAppDelegate::willSetSettings(const Value& value, Specifier& specifier) {
    if (const char* key = settingsKeyFor(specifier.identifier())) saveSwitch(key, value, specifier);
}

Value CorvaneProSettingsAppDelegate::getPasswordType(Specifier&) { return Value(rowBool("ShowNumbers")); }

// The value is ignored, and the switch keeps its new position until setPreferenceBack syncs it
// with the store.
void CorvaneProSettingsAppDelegate::setPasswordType(const Value&, Specifier&) {
    pas = makePrompt("Warning!",
                     "If you change your password type all of your custom passwords will be removed, so you will have "
                     "to set new ones.",
                     {"Continue", "Cancel"}, kTypeWarningTag, false, "");
    pas->show();
}

void CorvaneProSettingsAppDelegate::showTypeCheck() {
    // The message names the type the password changes to. The keyboard stays the current type,
    // because the current password is typed here.
    bool numbers = storedBool("ShowNumbers");
    passwordSheetNum = makePrompt("Enter Your Password",
                                  format("Please enter your password to change your password %@.",
                                         {numbers ? "to alphabetic" : "to numbers"}),
                                  {"Enter", "Cancel"}, kTypeCheckTag, true, "Enter Password");
    passwordSheetNum->textFieldAtIndex(0)->setKeyboardType(numbers ? KeyboardType::NumberPad : KeyboardType::Default);
    passwordSheetNum->show();
}

void CorvaneProSettingsAppDelegate::showNewPassword() {
    bool numbers = storedBool("ShowNumbers");
    passwordNum = makePrompt("Enter New Password", "Please enter your new password.", {"Enter", "Cancel"},
                             kNewPasswordTag, true, "Enter New Password");
    // The keyboard of the type the password is changing to.
    passwordNum->textFieldAtIndex(0)->setKeyboardType(numbers ? KeyboardType::Default : KeyboardType::NumberPad);
    passwordNum->show();
}

void CorvaneProSettingsAppDelegate::changePasswordType(const std::string& newPassword) {
    // Every lock entry that is a dictionary gets the new password, and other entries are kept as
    // they are. The known passwords are replaced by the new one alone. For example, with numbers
    // stored and two locked apps, both entries get the new password and ShowNumbers becomes false.
    bool numbers = storedBool("ShowNumbers");
    Array identifiers = arrayOf(getObjectWithKey(std::string("Identifiers"), false));
    for (Value& entry : identifiers)
        if (const Dictionary* fields = entry.asDictionary()) {
            Dictionary rekeyed = *fields;
            rekeyed[kPassword] = Value(newPassword);
            entry = Value(std::move(rekeyed));
        }
    // One merge: the lock entries, the known passwords and the password change
    // together, so that no entry is ever keyed to a password the gate does not
    // know; then the home-screen companion reads the new type and passwords.
    if (save(Dictionary{{"Identifiers", Value(std::move(identifiers))},
                        {"CustomPasswords", Value(Array{Value(newPassword)})},
                        {"UniversalPassword", Value(newPassword)},
                        {"ShowNumbers", Value(!numbers)}}))
        notify_post(kReloadPasswords);
}

void CorvaneProSettingsAppDelegate::setPreferenceBack() {
    // Rereads the stored type, so the switch ends where the store says. Without the row it does
    // nothing.
    auto row = specifierForID("NumberPassword");
    if (!row) return;
    row->setProperty(Value(storedBool("ShowNumbers")), Specifier::kValue);
    reloadSpecifier(row);
}

Value CorvaneProSettingsAppDelegate::getFastSettings(Specifier&) { return Value(rowBool("FastLock")); }

// The value is ignored. FastLock changes only if the owner chooses Respring.
void CorvaneProSettingsAppDelegate::corvaneFast(const Value&, Specifier&) {
    respringAlert_ = makePrompt("Warning!",
                                "To turn fast lock on or off you will have to respring your device first for it to take "
                                "effect.",
                                {"Respring!", "Nevermind"}, kRespringTag, false, "");
    respringAlert_->show();
}

void CorvaneProSettingsAppDelegate::prepToRespring() {
    // Flips the stored FastLock and restarts only on a successful write. cancelRespring then syncs
    // the row in either case.
    if (save(Dictionary{{"FastLock", Value(!storedBool("FastLock"))}}))
        SpringBoard::restart(); // "killall SpringBoard": the home screen starts again and reads the new value
    cancelRespring();
}

void CorvaneProSettingsAppDelegate::cancelRespring() {
    auto row = specifierForID("FastLockSetting");
    if (!row) return;
    row->setProperty(Value(storedBool("FastLock")), Specifier::kValue);
    reloadSpecifier(row);
}

// ---- Home page: actions

std::shared_ptr<ActionSheet> CorvaneProSettingsAppDelegate::makeSheet(const std::string& title,
                                                                     const std::string& action, int tag) {
    // The action is at index 0 and Cancel at index 1, which is also marked destructive.
    auto sheet = std::make_shared<ActionSheet>(title, sharedAs<ActionSheetDelegate>());
    sheet->addButtonWithTitle(action);
    sheet->addButtonWithTitle("Cancel");
    sheet->setDestructiveButtonIndex(1);
    sheet->setActionSheetStyle(ActionSheetStyle::BlackTranslucent);
    sheet->setTag(tag);
    sheet->showInView(*view());
    return sheet;
}

void CorvaneProSettingsAppDelegate::lockAllApps() {
    lockSheet_ = makeSheet("Lock All Applications?", "Lock All", kLockAllSheetTag);
}

void CorvaneProSettingsAppDelegate::unlockAllApps() {
    unlockSheet_ = makeSheet("Unlock All Applications?", "Unlock All", kUnlockAllSheetTag);
}

void CorvaneProSettingsAppDelegate::actionSheet(ActionSheet& sheet, int index) {
    // Only the action button, index 0, does anything. The tag chooses between lock and unlock.
    if (index != 0) return;
    if (sheet.tag() == kLockAllSheetTag)
        initLockAll();
    else
        initUnlockAll();
}

std::shared_ptr<ProgressHUD> CorvaneProSettingsAppDelegate::showBulkHud(const char* text) {
    // The HUD is shown in the view and added to it, and table touches stay off until closeBulkHud.
    auto hud = std::make_shared<ProgressHUD>(kBulkHudFrame);
    hud->setText(text);
    hud->showInView(*view());
    view()->addSubview(hud);
    table()->setUserInteractionEnabled(false);
    return hud;
}

void CorvaneProSettingsAppDelegate::closeBulkHud(std::shared_ptr<ProgressHUD>& hud) {
    // Table touches come back even when there is no HUD to close.
    if (hud) {
        hud->done();
        hud->hide();
        hud->removeFromSuperview();
        hud.reset();
    }
    table()->setUserInteractionEnabled(true);
}

void CorvaneProSettingsAppDelegate::initLockAll() {
    lockHud_ = showBulkHud("Locking All Applications...");
    // The owner chose to lock everything: the work is done even if the page is
    // closed before the overlay has been drawn.
    std::weak_ptr<CorvaneProSettingsAppDelegate> weak = self();
    // If the page is gone when the delay ends, the work runs without a HUD or a report.
    RunLoop::main().schedule(kBulkDelay, [weak] {
        if (auto page = weak.lock())
            page->lockAll();
        else
            lockEveryApplication();
    });
}

void CorvaneProSettingsAppDelegate::lockAll() {
    // The HUD closes before any alert, so a failure alert is not hidden behind it.
    auto keep = self();
    BulkResult result = lockEveryApplication();
    closeBulkHud(lockHud_);
    reportBulkResult(result);
}

void CorvaneProSettingsAppDelegate::reportBulkResult(BulkResult result) {
    // Done shows nothing. Each other result gets one error alert naming why nothing changed.
    switch (result) {
    case BulkResult::Done:
        break;
    case BulkResult::NoPassword:
        errorAlert("The stored password is not one the applications can be locked with, so nothing was locked.",
                   "Password Error!");
        break;
    case BulkResult::NoApplications:
        errorAlert("The list of applications could not be read, so nothing was locked. Please try again.",
                   "Loading Error");
        break;
    case BulkResult::NotSaved:
        errorAlert(kSaveErrorMessage, kSaveErrorTitle);
        break;
    }
}

void CorvaneProSettingsAppDelegate::initUnlockAll() {
    unlockHud_ = showBulkHud("Unlocking All Applications...");
    // As with lock all, a closed page still has the unlock done, without a HUD or a report.
    std::weak_ptr<CorvaneProSettingsAppDelegate> weak = self();
    RunLoop::main().schedule(kBulkDelay, [weak] {
        if (auto page = weak.lock())
            page->unlockAll();
        else
            unlockEveryApplication();
    });
}

void CorvaneProSettingsAppDelegate::unlockAll() {
    auto keep = self();
    BulkResult result = unlockEveryApplication();
    closeBulkHud(unlockHud_);
    reportBulkResult(result);
}

void CorvaneProSettingsAppDelegate::changePassword() { enterPassword(kChangePasswordTag); }

void CorvaneProSettingsAppDelegate::changeSafetyWord() { enterPassword(kChangeSafetyWordTag); }

void CorvaneProSettingsAppDelegate::enterPassword(int tag) {
    // The tag passed in travels with the prompt, and alertView uses it to pick the page a correct
    // password opens.
    enterPass = makePrompt("Enter Your Password", "Please enter your password to continue.", {"Enter", "Cancel"}, tag,
                           true, "Enter Password");
    enterPass->textFieldAtIndex(0)->setKeyboardType(storedBool("ShowNumbers") ? KeyboardType::NumberPad
                                                                               : KeyboardType::Default);
    enterPass->show();
}

// ---- Banner

void CorvaneProSettingsAppDelegate::viewDidAppear(bool animated) {
    ListController::viewDidAppear(animated);
    // Only the first appearance creates the banner. Later appearances resize it to the current
    // orientation.
    if (bannerView_) {
        updateBannerViewSize();
        return;
    }
    // Placed at the view's origin, in the space the table header leaves. It holds the app's root
    // view controller only weakly.
    bannerView_ = std::make_shared<AdBannerView>(AdBannerView::sizeFor(interfaceOrientation()));
    bannerView_->setAdUnitID(kAdUnitID);
    bannerView_->setRootViewController(Application::shared().rootViewController());
    view()->addSubview(bannerView_);
    // The placeholder only counts this request.
    bannerView_->loadRequest();
}

void CorvaneProSettingsAppDelegate::updateBannerViewSize() {
    if (bannerView_) bannerView_->setAdSize(AdBannerView::sizeFor(interfaceOrientation()));
}

void CorvaneProSettingsAppDelegate::willRotateToInterfaceOrientation(InterfaceOrientation orientation, double duration) {
    ListController::willRotateToInterfaceOrientation(orientation, duration);
    // Resizes to the orientation being rotated to, before the rotation ends.
    if (bannerView_) bannerView_->setAdSize(AdBannerView::sizeFor(orientation));
}

} // namespace corvane
