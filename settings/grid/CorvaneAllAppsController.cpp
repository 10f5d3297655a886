/*
 * Runs the all-applications page. Setup reads the universal password and the stored "Identifiers",
 * shows the loading overlay and calls delayLoad; stage notifications then advance the overlay, and
 * the completion notification builds one faded-in tile per catalogue record. A tapped tile calls
 * applicationsAlert, or showError, whose dismissal reopens applicationsAlert for the saved record.
 * applicationsAlert picks a lock or unlock sheet by whether the record's identifier is already in
 * the working copy, and confirming the sheet runs willLockApplication, which rewrites the stored
 * list and posts reload notifications. Leaving the page detaches every tile and dismisses its
 * sheets and messages.
 */
#include "settings/grid/IconCache.h"
#include "settings/grid/CorvaneAllAppsController.h"

#include "settings/root/AdBannerView.h"
#include "settings/root/CorvaneProSettingsAppDelegate.h"
#include "settings/root/ErrorAlert.h"
#include "settings/store/Catalogue.h"
#include "settings/store/NotificationNames.h"
#include "settings/store/PreferenceStore.h"
#include "settings/store/Records.h"

#include "platform/foundation/DarwinNotifyCenter.h"
#include "platform/foundation/Log.h"
#include "platform/preferences/ControllerRegistry.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/Label.h"

#include <algorithm>

namespace corvane {

using namespace platform;

namespace {

constexpr const char* kLoadingErrorMessage = "Applications could not be loaded, please try again.";
constexpr const char* kLoadingErrorTitle = "Loading Error";
constexpr const char* kHintMessage =
    "If you have a custom password set for an application then an icon will appear on that application cell. If no "
    "custom password is set then that application will unlock with the default password you set when you first "
    "opened these settings.";
constexpr const char* kHintTitle = "Custom Passwords";
constexpr const char* kWarningTitle = "Warning!";
constexpr const char* kWarningMessage =
    "If you lock this application and you lose your password there can be serious consequences. If you wish to lock "
    "this application anyway please don't forget your password or you may not be able to access that app without "
    "help.";

// The advertising unit of the bundle.
constexpr const char* kAdUnitID = "a14f9c2e07b3d61";

// Registers the page class under its name and bundle path during static initialisation;
// initForContentSize refers to this flag.
const bool kRegistered = [] {
    ControllerRegistry::registerClass<CorvaneAllAppsController>(CorvaneAllAppsController::kClassName, kBundlePath);
    return true;
}();

using Store = CorvaneProSettingsAppDelegate;

Value storedObject(const char* key) { return Store::getObjectWithKey(std::string(key), false); }
bool storedBool(const char* key) { return Store::getObjectWithKey(std::string(key), true).truthValue(); }

} // namespace

CorvaneAllAppsController::CorvaneAllAppsController() { registerClass(); }

// center_ is set only in initForContentSize, so a page that was never set up removes no observers.
CorvaneAllAppsController::~CorvaneAllAppsController() {
    if (center_) {
        center_->removeObserver(this, kCheckOnApplicationsCVP);
        center_->removeObserver(this, kCheckOnAppLoading);
        center_->removeObserver(this, kCorvaneKillAlerts);
    }
}

// The base class is registered before this class is defined, and the definition runs once; every
// later call returns the same reference. The constructor calls this, so the class exists before
// any page is used.
const runtime::Class& CorvaneAllAppsController::registerClass() {
    static const runtime::Class& cls = [] () -> const runtime::Class& {
        ListController::registerClass();
        return runtime::Class::define(kClassName, "PSViewController");
    }();
    return cls;
}

const runtime::Class& CorvaneAllAppsController::objectClass() const { return registerClass(); }

// The handler captures only a weak reference, so a notification that arrives after the page is
// released does nothing. sharedAs needs the page to be owned by a shared_ptr already.
void CorvaneAllAppsController::observe(const char* name, void (CorvaneAllAppsController::*handler)()) {
    std::weak_ptr<CorvaneAllAppsController> weak = sharedAs<CorvaneAllAppsController>();
    center_->addObserver(this, name, [weak, handler](const Notification&) {
        if (auto self = weak.lock()) ((*self).*handler)();
    });
}

// Per-page state is reset, so a repeated setup starts from an empty grid and a loading count of 0.
// The orientation read here fixes the layout for the page's whole life.
void CorvaneAllAppsController::initForContentSize(Size size) {
    ListController::initForContentSize(size);
    (void)kRegistered;
    applicationsArray_.clear();
    appButtonsArray_.clear();
    AppLoading_ = 0;
    IsInPortrait_ = !isLandscape(Application::shared().statusBarOrientation());

    center_ = &NotificationCenter::defaultCenter();
    observe(kCheckOnApplicationsCVP, &CorvaneAllAppsController::checkApps);
    observe(kCheckOnAppLoading, &CorvaneAllAppsController::updateAppLoading);
    observe(kCorvaneKillAlerts, &CorvaneAllAppsController::killAlerts);

    uniPass_ = storedObject("UniversalPassword");
    identifiersArray_.clear();
    Value identifiers = storedObject("Identifiers");
    // A stored value that is not an array leaves the working copy empty, which makes every tile
    // read as unlocked.
    if (const Array* stored = identifiers.asArray()) identifiersArray_ = *stored;

    mainAppView_ = TileGrid::makePageView();
    Rect scroll = mainAppView_->frame();
    // In portrait the scroll view is 60 points shorter; in landscape it moves down 90 points and
    // keeps its height. For example, a page 1024 points high gives a portrait scroll height of
    // 964.
    if (IsInPortrait_)
        scroll.height -= 60;
    else
        scroll.y += 90;
    appScrollView_ = std::make_shared<ScrollView>(scroll);
    appScrollView_->setBackgroundColor(Color::clear());
    mainAppView_->addSubview(appScrollView_);
    setView(mainAppView_);

    navigationItem().title = navigationTitle();
    startRunningTable();
}

void CorvaneAllAppsController::loadView() {
    // A screen-sized view is made only when initForContentSize has not already made the page view.
    if (!mainAppView_) mainAppView_ = std::make_shared<View>(Screen::bounds());
    setView(mainAppView_);
}

void CorvaneAllAppsController::startRunningTable() {
    // The overlay is shown before delayLoad, so the stage notifications find waitHud_ to update.
    waitingToLoadApps();
    CorvaneProSettingsAppDelegate::delayLoad();
}

void CorvaneAllAppsController::waitingToLoadApps() {
    waitHud_ = TileGrid::showLoadingOverlay(*view());
}

void CorvaneAllAppsController::updateAppLoading() {
    // Each stage notification raises the count by one, so the first notification shows stage 1.
    ++AppLoading_;
    TileGrid::showLoadingStage(waitHud_.get(), AppLoading_);
}

void CorvaneAllAppsController::checkApps() { doneLoadingApps(); }

void CorvaneAllAppsController::doneLoadingApps() {
    // With no catalogue the previous records are kept. On a first load these are empty, which
    // leads to the loading error.
    if (Catalogue::exists()) applicationsArray_ = Catalogue::gridRecords();
    finishTableInit();
}

void CorvaneAllAppsController::finishTableInit() {
    // The overlay is closed and released, so a second completion finds no overlay to close again.
    if (waitHud_) {
        waitHud_->close();
        waitHud_.reset();
    }
    // The provider may report completion again while the grid is shown: the
    // grid is then built once more from the catalogue just read, in place of
    // the one before.
    TileGrid::removeTiles(appButtonsArray_);
    if (!applicationsArray_.empty())
        showMiniAppsInScrollView();
    else
        errorAlert(kLoadingErrorMessage, kLoadingErrorTitle);

    // The hint appears only while "OpenApps" was never stored and custom passwords exist. Storing
    // "OpenApps" stops it from appearing again; if that write fails, a save error follows and the
    // hint returns next time.
    if (storedObject("OpenApps").isAbsent() && !storedObject("CustomPasswords").isAbsent()) {
        errorAlert(kHintMessage, kHintTitle);
        if (!Store::writeDictToSave(Dictionary{{"OpenApps", Value("FirstPen")}})) notSaved();
    }
}

void CorvaneAllAppsController::showMiniAppsInScrollView() {
    auto self = sharedAs<runtime::Object>();
    // One read of the preference file for every tile.
    const TileState state = TileState::read();
    IconCache icons; // each distinct icon decoded once for the page
    int n = 0;
    for (const Value& record : applicationsArray_) {
        // Tiles are numbered from 1 in catalogue order. Each starts transparent so that it fades
        // in after the layout.
        auto tile = TileGrid::makeTile(record, ++n, self, state, &icons);
        tile->setAlpha(0);
        appButtonsArray_.push_back(tile);
        appScrollView_->addSubview(tile);
    }

    TileGrid::layOut(*appScrollView_, layout());

    // The animation holds weak references, so it does not keep tiles alive that the page has
    // already let go.
    std::vector<std::weak_ptr<AppsCustomView>> fading(appButtonsArray_.begin(), appButtonsArray_.end());
    View::animateWithDuration(kFadeInSeconds, [fading] {
        for (const auto& weak : fading)
            if (auto tile = weak.lock()) tile->setAlpha(1);
    });
}

void CorvaneAllAppsController::viewDidAppear(bool animated) {
    ListController::viewDidAppear(animated);
    // The banner is made once per page. In landscape it sits at the top; in portrait it sits 125
    // points above the bottom of the screen.
    if (bannerView_) return;
    bool landscape = isLandscape(interfaceOrientation());
    Point origin = landscape ? Point{0, 0} : Point{0, Screen::bounds().height - 125};
    bannerView_ = std::make_shared<AdBannerView>(AdBannerView::sizeFor(interfaceOrientation()), origin);
    bannerView_->setAdUnitID(kAdUnitID);
    bannerView_->setRootViewController(Application::shared().rootViewController());
    view()->addSubview(bannerView_);
    bannerView_->loadRequest();
}

void CorvaneAllAppsController::viewDidDisappear(bool animated) {
    ListController::viewDidDisappear(animated);
    // A copy is iterated, so the loop does not rely on appButtonsArray_ staying unchanged while
    // the tiles are detached.
    auto tiles = appButtonsArray_;
    for (const auto& tile : tiles) tile->killMe();
    // A sheet left over a closed page would answer for a page that is gone.
    killAlerts();
    for (const auto& message : messages_)
        if (message->isVisible()) message->dismissWithClickedButtonIndex(kDismissIndex, false);
    messages_.clear();
}

void CorvaneAllAppsController::willRotateToInterfaceOrientation(InterfaceOrientation orientation, double duration) {
    ListController::willRotateToInterfaceOrientation(orientation, duration);
    // Every grid page is popped before a rotation, because each page's layout is fixed to the
    // orientation read at setup.
    popAllControllers();
}

void CorvaneAllAppsController::popAllControllers() { TileGrid::popPagesOfClass(kClassName); }

void CorvaneAllAppsController::applicationsAlert(const Value& appDictionary) {
    IsFolder_ = false;
    bundleID_.reset();
    bundleIDS_.clear();
    // For a folder, bundleID_ is the folder's AppName and bundleIDS_ holds its members; for an
    // application, bundleID_ is its BundleID. A record with neither leaves bundleID_ empty: a lock
    // sheet still appears, but willLockApplication then returns without a change.
    if (boolField(appDictionary, kIsFolder)) {
        IsFolder_ = true;
        if (const std::string* name = stringField(appDictionary, kAppName)) bundleID_ = *name;
        bundleIDS_ = stringsField(appDictionary, kBundleIDs);
    } else if (const std::string* id = stringField(appDictionary, kBundleID)) {
        bundleID_ = *id;
    }
    appNameFinal_.reset();
    if (const std::string* name = stringField(appDictionary, kAppName)) appNameFinal_ = *name;

    bool locked = false;
    // The record counts as locked when any working-copy entry has the same BundleID. For example,
    // an entry for "a" in the list gives the unlock sheet for a record with identifier "a".
    if (bundleID_)
        for (const Value& entry : identifiersArray_)
            if (const std::string* id = stringField(entry, kBundleID); id && *id == *bundleID_) {
                locked = true;
                break;
            }

    auto sheet = makeSheet(locked);
    (locked ? unlockSheet_ : lockSheet_) = sheet;
    sheet->showInView(*view());
}

std::shared_ptr<ActionSheet> CorvaneAllAppsController::makeSheet(bool unlock) {
    std::string title = format(unlock ? "Would you like to unlock %@?" : "Would you like to lock %@?",
                               {appNameFinal_.value_or("")});
    auto sheet = std::make_shared<ActionSheet>(title, sharedAs<ActionSheetDelegate>());
    sheet->addButtonWithTitle(unlock ? "Unlock" : "Lock");
    sheet->addButtonWithTitle("Cancel");
    // Button 0 is Lock or Unlock and button 1 is Cancel, marked destructive. The tag tells
    // actionSheet which action was confirmed.
    sheet->setDestructiveButtonIndex(1);
    sheet->setActionSheetStyle(ActionSheetStyle::BlackTranslucent);
    sheet->setTag(unlock ? kUnlockSheetTag : kLockSheetTag);
    return sheet;
}

void CorvaneAllAppsController::showError(const Value& appDictionary) {
    saveDict_ = appDictionary;
    errorAlert_ = std::make_shared<AlertView>(kWarningTitle, kWarningMessage, sharedAs<AlertViewDelegate>(), "Dismiss");
    errorAlert_->show();
}

void CorvaneAllAppsController::alertView(AlertView& alert, int) {
    // Only the warning alert continues. After kWarningDelay seconds, the sheet for the record
    // saved by showError opens, through a weak reference.
    if (&alert != errorAlert_.get()) return;
    std::weak_ptr<CorvaneAllAppsController> weak = sharedAs<CorvaneAllAppsController>();
    openAlertTimer_.start(kWarningDelay, [weak] {
        if (auto self = weak.lock()) self->openAlert();
    });
}

void CorvaneAllAppsController::openAlert() { applicationsAlert(saveDict_); }

void CorvaneAllAppsController::actionSheet(ActionSheet& sheet, int clickedButtonAtIndex) {
    // Only button 0 acts. Cancel (1) and the page's own dismissal index (5) change nothing.
    if (clickedButtonAtIndex != 0) return;
    if (sheet.tag() == kLockSheetTag)
        willLockApplication(true);
    else if (sheet.tag() == kUnlockSheetTag)
        willLockApplication(false);
}

void CorvaneAllAppsController::willLockApplication(bool lock) {
    // A record without an identifier, or a device without a password, gives nothing
    // that could be locked: no entry is written that no one could open or match.
    if (!bundleID_) return;
    bool lockAllFolder = storedBool("LockAllFolder");
    Array changed;
    // The working copy goes back to what the file holds when a write is refused.
    Array before = identifiersArray_;

    if (lock) {
        // Only a string, or a number by its text, is a password to lock with.
        auto stored = passwordText(uniPass_);
        if (!stored) return;
        const std::string& password = *stored;
        // The entry for the tapped record carries the folder flag; member entries never do.
        identifiersArray_.push_back(makeLockEntry(*bundleID_, password, IsFolder_));
        changed.push_back(Value(*bundleID_));
        if (lockAllFolder) {
            for (const std::string& member : bundleIDS_) {
                changed.push_back(Value(member));
                Value entry = makeLockEntry(member, password, false);
                // A member's entry is added only when an identical entry is not already in the
                // list, but every member is still named in changed.
                if (std::find(identifiersArray_.begin(), identifiersArray_.end(), entry) == identifiersArray_.end())
                    identifiersArray_.push_back(entry);
            }
        }
        // The lock is recorded for the companion first; a record it could not
        // take stops the lock before "Identifiers" changes.
        if (!Store::writeTempLockApps(changed, false) ||
            !Store::writeDictToSave(Dictionary{{"Identifiers", Value(identifiersArray_)}})) {
            identifiersArray_ = std::move(before);
            return notSaved();
        }
    } else {
        // Entries whose BundleID equals bundleID_ are collected once each. With LockAllFolder set,
        // every entry for a folder member is collected as well. For example, folder "X" with
        // members "a" and "b" removes the entries for X, a and b, and names all three in changed.
        Array removal;
        for (const Value& entry : identifiersArray_) {
            const std::string* id = stringField(entry, kBundleID);
            if (!id) continue;
            if (*id == *bundleID_ && std::find(removal.begin(), removal.end(), entry) == removal.end()) {
                changed.push_back(Value(*id));
                removal.push_back(entry);
            }
            if (lockAllFolder && std::find(bundleIDS_.begin(), bundleIDS_.end(), *id) != bundleIDS_.end()) {
                removal.push_back(entry);
                changed.push_back(Value(*id));
            }
        }
        // When nothing matched, "Identifiers" is not rewritten.
        if (!removal.empty()) {
            std::erase_if(identifiersArray_, [&](const Value& entry) {
                return std::find(removal.begin(), removal.end(), entry) != removal.end();
            });
            if (!Store::writeDictToSave(Dictionary{{"Identifiers", Value(identifiersArray_)}})) {
                identifiersArray_ = std::move(before);
                return notSaved();
            }
        }
        // With "Identifiers" stored the unlock has happened, and the posts below
        // tell of it even when its record for the companion was not taken.
        if (!Store::writeTempLockApps(changed, true)) {
            notSaved();
            // When nothing was removed and the record for the companion also fails, no reload is
            // posted.
            if (removal.empty()) return;
        }
    }

    // Both system-wide notifications and the in-process one are posted; the in-process one carries
    // the application name, or an empty value when there is none.
    notify_post(kReloadLockedIcons);
    notify_post(kReloadPhotoCamera);
    NotificationCenter::defaultCenter().postNotification(kReloadAppLockedOrNot,
                                                         appNameFinal_ ? Value(*appNameFinal_) : Value());
}

void CorvaneAllAppsController::errorAlert(const std::string& message, const std::string& withTitle) {
    // The alert is kept, so viewDidDisappear can dismiss it with the page.
    messages_.push_back(corvane::errorAlert(message, withTitle));
}

void CorvaneAllAppsController::notSaved() { errorAlert(kSaveErrorMessage, kSaveErrorTitle); }

void CorvaneAllAppsController::killAlerts() {
    // Both sheets and the warning alert are dismissed without animation when they are still
    // visible.
    for (auto* prompt : {static_cast<PromptView*>(unlockSheet_.get()), static_cast<PromptView*>(lockSheet_.get()),
                         static_cast<PromptView*>(errorAlert_.get())})
        if (prompt && prompt->isVisible()) prompt->dismissWithClickedButtonIndex(kDismissIndex, false);
}

} // namespace corvane
