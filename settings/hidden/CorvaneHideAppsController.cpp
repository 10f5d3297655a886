/*
 * Runs the "Hide Applications" page. initForContentSize copies the stored hidden list, builds the
 * wallpaper view and scroll view, and subscribes to the provider's notifications. It then shows
 * the loading overlay and asks the delegate to load. Each stage notification advances the overlay;
 * the completion notification reads the hide records from the catalogue and replaces the tiles, or
 * shows an error. A tapped tile stores its record and opens a sheet, and that sheet's first button
 * writes the changed list and notifies the tiles and the home-screen companion.
 */
#include "settings/grid/IconCache.h"
#include "settings/hidden/CorvaneHideAppsController.h"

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

#include <algorithm>

namespace corvane {

using namespace platform;

namespace {

constexpr const char* kLoadingErrorMessage = "Applications could not be loaded, please try again.";
constexpr const char* kLoadingErrorTitle = "Loading Error";
constexpr const char* kWarningMessage =
    "After you hide an application, when you unhide that app it will not appear in the same location (on your home "
    "page) that it was in prior to you hiding it.";
constexpr const char* kWarningTitle = "Warning";

// Registers the class during static initialisation; the reference in initForContentSize keeps the
// variable in use.
const bool kRegistered = [] {
    ControllerRegistry::registerClass<CorvaneHideAppsController>(CorvaneHideAppsController::kClassName, kBundlePath);
    return true;
}();

using Store = CorvaneProSettingsAppDelegate;

Value storedObject(const char* key) { return Store::getObjectWithKey(std::string(key), false); }

} // namespace

CorvaneHideAppsController::CorvaneHideAppsController() { registerClass(); }

CorvaneHideAppsController::~CorvaneHideAppsController() {
    if (center_) {
        center_->removeObserver(this, kCheckOnApplicationsCVP);
        center_->removeObserver(this, kCheckOnAppLoading);
        center_->removeObserver(this, kCorvaneKillAlerts);
    }
}

const runtime::Class& CorvaneHideAppsController::registerClass() {
    // The function-local static defines the runtime class once, after its base, however many pages
    // are made.
    static const runtime::Class& cls = [] () -> const runtime::Class& {
        ListController::registerClass();
        return runtime::Class::define(kClassName, "PSViewController");
    }();
    return cls;
}

const runtime::Class& CorvaneHideAppsController::objectClass() const { return registerClass(); }

void CorvaneHideAppsController::observe(const char* name, void (CorvaneHideAppsController::*handler)()) {
    std::weak_ptr<CorvaneHideAppsController> weak = sharedAs<CorvaneHideAppsController>();
    // The callback holds the page only weakly, so a notification after the page is gone does
    // nothing; the destructor removes the observers as well.
    center_->addObserver(this, name, [weak, handler](const Notification&) {
        if (auto self = weak.lock()) ((*self).*handler)();
    });
}

void CorvaneHideAppsController::initForContentSize(Size size) {
    ListController::initForContentSize(size);
    (void)kRegistered;
    applicationsArray_.clear();
    appButtonsArray_.clear();
    appDictionary_ = Value(Dictionary{});
    // The stage count starts from zero for each load.
    AppLoading_ = 0;
    // The orientation is read once; a rotation closes the page instead of laying it out again.
    IsInPortrait_ = !isLandscape(Application::shared().statusBarOrientation());

    // Set before observe, which goes through this pointer.
    center_ = &NotificationCenter::defaultCenter();
    observe(kCheckOnApplicationsCVP, &CorvaneHideAppsController::checkApps);
    observe(kCheckOnAppLoading, &CorvaneHideAppsController::updateAppLoading);
    observe(kCorvaneKillAlerts, &CorvaneHideAppsController::killAlerts);

    // The list is kept as stored, so that a write gives back whatever it held;
    // only its records become tiles. A value that is no list is no hidden list.
    identifiersArray_.clear();
    Value hidden = storedObject("HiddenApplications");
    if (const Array* stored = hidden.asArray()) identifiersArray_ = *stored;

    mainAppView_ = TileGrid::makePageView();
    appScrollView_ = std::make_shared<ScrollView>(Screen::bounds());
    appScrollView_->setBackgroundColor(Color::clear());
    mainAppView_->addSubview(appScrollView_);
    setView(mainAppView_);

    navigationItem().title = navigationTitle();
    // Runs last, so the overlay lies over the view that has just been set.
    startRunningTable();
}

void CorvaneHideAppsController::loadView() {
    if (!mainAppView_) mainAppView_ = std::make_shared<View>(Screen::bounds());
    setView(mainAppView_);
}

void CorvaneHideAppsController::willRotateToInterfaceOrientation(InterfaceOrientation orientation, double duration) {
    ListController::willRotateToInterfaceOrientation(orientation, duration);
    popAllControllers();
}

void CorvaneHideAppsController::viewDidDisappear(bool animated) {
    ListController::viewDidDisappear(animated);
    // Iterates a copy, so the member list stays as it is while each tile is stopped.
    auto tiles = appButtonsArray_;
    for (const auto& tile : tiles) tile->killMe();
    // A sheet left over a closed page would answer for a page that is gone.
    killAlerts();
    for (const auto& message : messages_)
        if (message->isVisible()) message->dismissWithClickedButtonIndex(kDismissIndex, false);
    // Dropping the alerts lets them go with the page.
    messages_.clear();
}

void CorvaneHideAppsController::killAlerts() {
    for (auto* sheet : {lockSheet_.get(), unlockSheet_.get()})
        if (sheet && sheet->isVisible()) sheet->dismissWithClickedButtonIndex(kDismissIndex, false);
}

void CorvaneHideAppsController::startRunningTable() {
    waitingToLoadApps();
    CorvaneProSettingsAppDelegate::delayLoad();
}

void CorvaneHideAppsController::waitingToLoadApps() { waitHud_ = TileGrid::showLoadingOverlay(*view()); }

void CorvaneHideAppsController::updateAppLoading() {
    // The first stage report makes the count 1.
    ++AppLoading_;
    TileGrid::showLoadingStage(waitHud_.get(), AppLoading_);
}

void CorvaneHideAppsController::checkApps() { doneLoadingApps(); }

void CorvaneHideAppsController::doneLoadingApps() {
    // Without a catalogue, applicationsArray_ keeps what it held; on a first load that is empty,
    // and the page shows "Loading Error".
    if (Catalogue::exists()) applicationsArray_ = Catalogue::hideRecords(Value(identifiersArray_));
    finishTableInit();
}

void CorvaneHideAppsController::finishTableInit() {
    if (waitHud_) {
        // Resetting the pointer makes any later stage report a no-op in showLoadingStage.
        waitHud_->close();
        waitHud_.reset();
    }
    // The provider may report completion again while the grid is shown: the
    // grid is then built once more from the catalogue just read, in place of
    // the one before.
    TileGrid::removeTiles(appButtonsArray_);
    if (applicationsArray_.empty())
        errorAlert(kLoadingErrorMessage, kLoadingErrorTitle);
    else
        showMiniAppsInScrollView();

    // The warning shows while the key is absent. A failed write leaves the key absent, so the
    // warning comes back on the next opening.
    if (storedObject("FirstOpenHideApps").isAbsent()) {
        errorAlert(kWarningMessage, kWarningTitle);
        if (!Store::writeDictToSave(Dictionary{{"FirstOpenHideApps", Value("Initiated")}}))
            errorAlert(kSaveErrorMessage, kSaveErrorTitle);
    }
}

void CorvaneHideAppsController::showMiniAppsInScrollView() {
    auto self = sharedAs<runtime::Object>();
    // One read of the preference file for every tile.
    const TileState state = TileState::read();
    // The cache is shared by every tile built in this loop.
    IconCache icons; // each distinct icon decoded once for the page
    int n = 0;
    for (const Value& record : applicationsArray_) {
        // Places are numbered from 1 in catalogue order.
        auto tile = TileGrid::makeTile(record, ++n, self, state, &icons);
        appButtonsArray_.push_back(tile);
        appScrollView_->addSubview(tile);
    }
    TileGrid::layOut(*appScrollView_, IsInPortrait_ ? kPortrait : kLandscape);
}

void CorvaneHideAppsController::buttonWasHit(const Value& appDictionary, bool withHidden) {
    // An absent record leaves the previous selection and opens no sheet.
    if (appDictionary.isAbsent()) return;
    appDictionary_ = appDictionary;
    auto sheet = makeSheet(withHidden);
    (withHidden ? unlockSheet_ : lockSheet_) = sheet;
    sheet->showInView(*view());
}

std::shared_ptr<ActionSheet> CorvaneHideAppsController::makeSheet(bool show) {
    const std::string* name = stringField(appDictionary_, kAppName);
    std::string title = format(show ? "Would you like to unhide %@?" : "Would you like to hide %@?",
                               {name ? *name : std::string()});
    auto sheet = std::make_shared<ActionSheet>(title, sharedAs<ActionSheetDelegate>());
    sheet->addButtonWithTitle(show ? "Show" : "Hide");
    sheet->addButtonWithTitle("Cancel");
    sheet->setActionSheetStyle(ActionSheetStyle::BlackTranslucent);
    sheet->setTag(show ? kShowSheetTag : kHideSheetTag);
    sheet->setDestructiveButtonIndex(1);
    return sheet;
}

void CorvaneHideAppsController::actionSheet(ActionSheet& sheet, int clickedButtonAtIndex) {
    // Only the Show or Hide button (index 0) acts; Cancel (1) and the page's own dismissals (5) do
    // nothing.
    if (clickedButtonAtIndex != 0) return;
    if (sheet.tag() == kHideSheetTag)
        hideApplication(true);
    else if (sheet.tag() == kShowSheetTag)
        hideApplication(false);
}

void CorvaneHideAppsController::hideApplication(bool hide) {
    // The old list is kept so it can be restored if the write fails.
    Array before = identifiersArray_;
    if (hide)
        identifiersArray_.push_back(appDictionary_);
    else
        std::erase(identifiersArray_, appDictionary_);
    if (!Store::writeDictToSave(Dictionary{{"HiddenApplications", Value(identifiersArray_)}})) {
        // The list and the tiles stay as the file has them.
        identifiersArray_ = std::move(before);
        errorAlert(kSaveErrorMessage, kSaveErrorTitle);
        return;
    }

    // Tiles follow by name; a record without one (hidden before such records
    // were no longer offered) has every tile look again.
    const std::string* name = stringField(appDictionary_, kAppName);
    // Tiles hear the application's name, or "ReloadAll" when the record has none.
    NotificationCenter::defaultCenter().postNotification(kReloadAppHiddenOrNot, Value(name ? *name : "ReloadAll"));
    // A system-wide notification, so the home-screen companion re-lays its screen.
    notify_post(kRelayoutScreen);
}

void CorvaneHideAppsController::errorAlert(const std::string& message, const std::string& withTitle) {
    // Each alert is kept so viewDidDisappear can dismiss it.
    messages_.push_back(corvane::errorAlert(message, withTitle));
}

void CorvaneHideAppsController::popAllControllers() { TileGrid::popPagesOfClass(kClassName); }

} // namespace corvane
