#include "settings/root/CorvaneProSettingsAppDelegate.h"

#include "platform/foundation/DarwinNotifyCenter.h"
#include "platform/foundation/FileManager.h"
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
#include "settings/setup/CorvaneCustomSetupController.h"
#include "settings/setup/CorvaneSetupController.h"
#include "settings/store/NotificationNames.h"
#include "settings/store/PreferenceStore.h"

namespace corvane {

using namespace platform;

namespace {

constexpr const char* kClassName = "CorvaneProSettingsAppDelegate";
constexpr const char* kProviderFolder = "/var/mobile/Library/Tesselo";
constexpr const char* kProLibrary = "/Library/MobileSubstrate/DynamicLibraries/CorvanePro.dylib";
constexpr const char* kBackImage = "/System/Library/PreferenceBundles/CorvaneLiteiPadSettings.bundle/BackImage.png";
constexpr const char* kAdUnitID = "a14f9c2e07b3d61";

constexpr LoadingOverlay::StageProgress kStageProgress{0.1, 0.25, 0.4, 0.6, 0.8, 1.0};

// The root page class observes the app's lifecycle with this address as its name.
const char kClassObserver = 0;

// Whether typed text is the "%@" text of a stored value. Nothing matches a value
// that is not stored: its text ("(null)") is no password anyone chose.
bool matchesStored(const std::string& typed, const char* key) {
    Value stored = PreferenceStore::getObjectWithKey(std::string(key), false);
    return !stored.isAbsent() && typed == stored.description();
}

std::string typedText(AlertView& alert) {
    if (alert.alertViewStyle() != AlertViewStyle::SecureTextInput && alert.alertViewStyle() != AlertViewStyle::PlainTextInput)
        return {};
    auto field = alert.textFieldAtIndex(0);
    return field ? field->text() : std::string();
}

void dismissSilently(const std::shared_ptr<AlertView>& alert) {
    if (alert) alert->dismissWithClickedButtonIndex(CorvaneProSettingsAppDelegate::kSilentDismissIndex, false);
}

void appsAllLoaded(const char*) {
    auto& center = NotificationCenter::defaultCenter();
    center.postNotification(kCheckOnApplicationsCVP);
    center.postNotification(kCorvaneDoneWaiting);
}

void checkOnApps(const char*) { NotificationCenter::defaultCenter().postNotification(kCheckOnAppLoading); }

runtime::Class& rootClass() {
    static runtime::Class& cls = runtime::Class::define(kClassName, ListController::registerClass().name());
    return cls;
}

} // namespace

__attribute__((constructor)) void Init() {
    Log::write(format("Corvane Lite iPad %@: Loaded in settings", {"1.0"}));
    ControllerRegistry::registerClass<CorvaneProSettingsAppDelegate>(kClassName, kBundlePath);
    ControllerRegistry::registerClass<CorvaneSetupController>("CorvaneSetupController", kBundlePath);
    ControllerRegistry::registerClass<CorvaneCustomSetupController>("CorvaneCustomSetupController", kBundlePath);

    auto& center = NotificationCenter::defaultCenter();
    for (const char* name : {UIApplicationWillResignActiveNotification, UIApplicationDidEnterBackgroundNotification})
        center.addObserver(&kClassObserver, name, [](const Notification&) { CorvaneProSettingsAppDelegate::popAllControllers(); });
    auto& darwin = DarwinNotifyCenter::shared();
    darwin.addObserver(kAppsLoaded, &appsAllLoaded);
    darwin.addObserver(kCheckOnApps, &checkOnApps);

    // The store is offered as class operations in the class's method table, so
    // that whoever loaded the bundle reaches them by selector, as by name.
    auto& cls = rootClass();
    cls.setMethod("+getObjectWithKey:isBool:", reinterpret_cast<runtime::IMP>(&CorvaneProSettingsAppDelegate::getObjectWithKey));
    cls.setMethod("+writeDictToSave:", reinterpret_cast<runtime::IMP>(&CorvaneProSettingsAppDelegate::writeDictToSave));
    cls.setMethod("+removeObjectForMyKey:", reinterpret_cast<runtime::IMP>(&CorvaneProSettingsAppDelegate::removeObjectForMyKey));
    cls.setMethod("+writeTempLockApps:isUnlocking:", reinterpret_cast<runtime::IMP>(&CorvaneProSettingsAppDelegate::writeTempLockApps));
}

CorvaneProSettingsAppDelegate::CorvaneProSettingsAppDelegate() = default;

CorvaneProSettingsAppDelegate::~CorvaneProSettingsAppDelegate() {
    if (observing_) {
        auto& center = NotificationCenter::defaultCenter();
        for (const char* name : {kCheckOnAppLoading, kCorvaneDoneWaiting, kCorvaneKillAlerts, kUpdateHomePage})
            center.removeObserver(this, name);
    }
}

const runtime::Class& CorvaneProSettingsAppDelegate::objectClass() const { return rootClass(); }

std::shared_ptr<CorvaneProSettingsAppDelegate> CorvaneProSettingsAppDelegate::self() {
    return sharedAs<CorvaneProSettingsAppDelegate>();
}

// ---- Store operations

Value CorvaneProSettingsAppDelegate::getObjectWithKey(const std::optional<std::string>& key, bool isBool) {
    return PreferenceStore::getObjectWithKey(key, isBool);
}

void CorvaneProSettingsAppDelegate::writeDictToSave(const std::optional<Dictionary>& entries) {
    PreferenceStore::writeDictToSave(entries);
}

void CorvaneProSettingsAppDelegate::removeObjectForMyKey(const std::optional<std::string>& key) {
    PreferenceStore::removeObjectForMyKey(key);
}

void CorvaneProSettingsAppDelegate::writeTempLockApps(const std::optional<Array>& apps, bool isUnlocking) {
    PreferenceStore::writeTempLockApps(apps, isUnlocking);
}

// ---- Creation

void CorvaneProSettingsAppDelegate::initForContentSize(Size size) {
    ListController::initForContentSize(size);
    navigationItem().title = navigationTitle();
    // Room for the banner above the rows.
    setTableHeaderHeight(AdBannerView::kLeaderboard.height);
    registerAction("forgotPassword", [this](Specifier&) { forgotPassword(); });

    if (!checkRequirements()) return;
    observeNotifications();
    AppLoading = 0;
    if (getObjectWithKey(std::string("FirstOpened"), false).isAbsent()) writeFirstOpeningDefaults();
    Value universal = getObjectWithKey(std::string("UniversalPassword"), false);
    if (getObjectWithKey(std::string("CustomPasswords"), false).isAbsent() && !universal.isAbsent())
        writeDictToSave(Dictionary{{"CustomPasswords", Array{universal}}});
    if (getObjectWithKey(std::string("LockSelf"), true).truthValue() && !universal.isAbsent()) showLockScreen();
    if (!universal.isAbsent()) {
        loadRows("CPHomeView");
    } else {
        loadRows("CPStartView");
        writeDictToSave(Dictionary{{"LockSelf", true}, {"LaunchButton", false}});
    }
    if (getObjectWithKey(std::string("NewLock"), false).isAbsent()) {
        writeDictToSave(Dictionary{{"NewLock", "NewMethod"}});
        std::weak_ptr<CorvaneProSettingsAppDelegate> weak = self();
        waitingTimer_.start(0.5, [weak] {
            if (auto page = weak.lock()) page->showWaitingScreen();
        });
    }
}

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

void CorvaneProSettingsAppDelegate::writeFirstOpeningDefaults() {
    FileManager::createFile(kEnableFlagPath);
    writeDictToSave(Dictionary{
        {"LaunchButton", false},   {"NoEnterButton", false},   {"LockWiggle", false},
        {"LockAppDelete", false},  {"DelayLock", false},       {"LockSelf", true},
        {"ShowNumbers", true},     {"FastLock", true},         {"LockAllFolder", false},
        {"EnableOnPhone", false},  {"HiddenApplications", Array{}}, {"Version", "1.0"},
        {"iOS6", "Installed"},     {"FirstOpened", "Approved"},
    });
}

void CorvaneProSettingsAppDelegate::loadRows(const char* listName) { setSpecifiers(loadSpecifiersFromPlistName(listName)); }

// ---- Loading overlay

void CorvaneProSettingsAppDelegate::delayLoad() { notify_post(kGrabInfo); }

void CorvaneProSettingsAppDelegate::showWaitingScreen() {
    Hud = std::make_unique<LoadingOverlay>(*view(), Rect{136, 275, 200, 205}, "Loading Corvane Lite...", "Initializing...");
    table()->setUserInteractionEnabled(false);
    delayLoad();
}

void CorvaneProSettingsAppDelegate::updateAppLoading() {
    ++AppLoading;
    if (Hud) Hud->showStage(AppLoading, kStageProgress);
}

void CorvaneProSettingsAppDelegate::doneWaiting() {
    if (!Hud) return;
    Hud->close();
    Hud.reset();
    table()->setUserInteractionEnabled(true);
}

void CorvaneProSettingsAppDelegate::willLoadHomePage() {
    if (!specifierForID("Setup") || getObjectWithKey(std::string("UniversalPassword"), false).isAbsent()) return;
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
    NotificationCenter::defaultCenter().postNotification(kCorvaneKillAlerts);
    // CorvaneSettingsController, PasswordSettingsView, CorvaneCustomLockedSetupController and
    // CorvaneAllAppsController close here, in that order, once they exist.
    CorvaneAllAppsController::popAllControllers();
    CorvaneCustomSetupController::popAllControllers();
    CorvaneHideAppsController::popAllControllers();
    CorvaneShowAndLaunchHiddenApps::popAllControllers();
    if (RootController* root = RootController::shared()) {
        auto keep = root->sharedAs<ViewController>();
        while (root->viewControllers().size() > 1) {
            auto top = root->topViewController();
            if (!top || !top->isKindOfClass(kClassName)) break;
            root->popViewControllerAnimated(false);
        }
    }
    // CorvanePasswordCustom closes here.
}

void CorvaneProSettingsAppDelegate::killAlerts() {
    auto keep = self();
    for (auto* prompt : {&passwordSheet, &pas, &passwordSheetNum, &passwordNum, &enterPass, &enterPassq, &forgotSheet,
                         &showPasswordSheet, &passwordShownAlert_, &messageAlert_, &errorAlert_})
        dismissSilently(*prompt);
}

void CorvaneProSettingsAppDelegate::removeAllSpecifiersAndKillAlerts() {
    killAlerts();
    removeAllSpecifiers();
}

// ---- Gate and recovery

std::shared_ptr<AlertView> CorvaneProSettingsAppDelegate::makePrompt(const std::string& title, const std::string& message,
                                                                    const std::vector<std::string>& buttons, int tag,
                                                                    bool withField, const std::string& placeholder) {
    auto alert = std::make_shared<AlertView>(title, message, self(), "", buttons);
    alert->setTag(tag);
    if (withField) {
        alert->setAlertViewStyle(AlertViewStyle::SecureTextInput);
        alert->textFieldAtIndex(0)->setPlaceholder(placeholder);
    }
    return alert;
}

void CorvaneProSettingsAppDelegate::showLockScreen() {
    passwordSheet.reset();
    bool noEnterButton = getObjectWithKey(std::string("NoEnterButton"), true).truthValue();
    const char* title = "Enter Your Password";
    const char* message = "Please enter your password to access Corvane Lite.";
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
    back->setAction([weak](Button&) {
        if (auto page = weak.lock()) page->popThisController();
    });
    passwordSheet->addSubview(back);
    bool numbers = getObjectWithKey(std::string("ShowNumbers"), true).truthValue();
    passwordSheet->textFieldAtIndex(0)->setKeyboardType(numbers ? KeyboardType::NumberPad : KeyboardType::Default);
    passwordSheet->show();
}

bool CorvaneProSettingsAppDelegate::textField(TextField& field, Range, const std::string& replacement) {
    if (!passwordSheet || passwordSheet->textFieldAtIndex(0).get() != &field) return true;
    if (matchesStored(field.text() + replacement, "UniversalPassword")) {
        auto gate = passwordSheet;
        gate->dismissWithClickedButtonIndex(1, true);
    }
    return true;
}

void CorvaneProSettingsAppDelegate::popThisController() {
    auto keep = self();
    if (passwordSheet) passwordSheet->dismissWithClickedButtonIndex(kSilentDismissIndex, true);
    removeAllSpecifiersAndKillAlerts();
}

void CorvaneProSettingsAppDelegate::forgotPass() {
    forgotSheet = makePrompt("Enter Your Safety Word", "Please enter your safety word to view your password.",
                             {"Cancel", "Enter"}, kForgotTag, true, "Enter Safety Word");
    forgotSheet->show();
}

void CorvaneProSettingsAppDelegate::showPassword() {
    std::string password = getObjectWithKey(std::string("UniversalPassword"), false).description();
    showPasswordSheet = makePrompt("Correct!", format("Your password is:%@", {password}), {"Dismiss"}, kShowPasswordTag,
                                   false, "");
    showPasswordSheet->show();
}

void CorvaneProSettingsAppDelegate::forgotPassword() {
    enterPassq = makePrompt("Enter Your Safety Word", "Please enter your safety word to continue.", {"Enter", "Cancel"},
                            kSafetyWordCheckTag, true, "Enter Safety Word");
    enterPassq->show();
}

void CorvaneProSettingsAppDelegate::errorAlert(const std::string& message, const std::string& title) {
    errorAlert_ = corvane::errorAlert(message, title);
}

void CorvaneProSettingsAppDelegate::alertView(AlertView& alert, int index) {
    auto keep = self();
    std::string text = typedText(alert);
    switch (alert.tag()) {
    case kGateTag:
        if (alert.numberOfButtons() == 1) {
            if (index == 0) forgotPass();
        } else if (index == 0) {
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
    case kSafetyWordCheckTag:
        if (index != 0) break;
        if (matchesStored(text, "SafetyWord")) {
            std::string password = getObjectWithKey(std::string("UniversalPassword"), false).description();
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

// ---- Banner

void CorvaneProSettingsAppDelegate::viewDidAppear(bool animated) {
    ListController::viewDidAppear(animated);
    if (bannerView_) {
        updateBannerViewSize();
        return;
    }
    bannerView_ = std::make_shared<AdBannerView>(AdBannerView::sizeFor(interfaceOrientation()));
    bannerView_->setAdUnitID(kAdUnitID);
    bannerView_->setRootViewController(Application::shared().rootViewController());
    view()->addSubview(bannerView_);
    bannerView_->loadRequest();
}

void CorvaneProSettingsAppDelegate::updateBannerViewSize() {
    if (bannerView_) bannerView_->setAdSize(AdBannerView::sizeFor(interfaceOrientation()));
}

void CorvaneProSettingsAppDelegate::willRotateToInterfaceOrientation(InterfaceOrientation orientation, double duration) {
    ListController::willRotateToInterfaceOrientation(orientation, duration);
    if (bannerView_) bannerView_->setAdSize(AdBannerView::sizeFor(orientation));
}

} // namespace corvane
