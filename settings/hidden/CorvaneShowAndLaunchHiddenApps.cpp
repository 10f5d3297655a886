/*
 * Runs the "Launch Hidden Apps" page. initForContentSize takes the stored hidden records once,
 * builds the wallpaper view and scroll view, and lays out one tile per record sorted by name, or a
 * label when there are none. There is no loading overlay and no notification observer, so the
 * tiles never change while the page lives. A tapped tile writes its bundle identifier first and
 * only then posts the notification that makes the companion launch it.
 */
#include "settings/grid/IconCache.h"
#include "settings/hidden/CorvaneShowAndLaunchHiddenApps.h"

#include "settings/root/CorvaneProSettingsAppDelegate.h"
#include "settings/root/ErrorAlert.h"
#include "settings/store/Catalogue.h"
#include "settings/store/NotificationNames.h"
#include "settings/store/PreferenceStore.h"
#include "settings/store/Records.h"

#include "platform/foundation/DarwinNotifyCenter.h"
#include "platform/preferences/ControllerRegistry.h"
#include "platform/uikit/Application.h"

namespace corvane {

using namespace platform;

namespace {

const bool kRegistered = [] {
    ControllerRegistry::registerClass<CorvaneShowAndLaunchHiddenApps>(CorvaneShowAndLaunchHiddenApps::kClassName,
                                                                       kBundlePath);
    return true;
}();

using Store = CorvaneProSettingsAppDelegate;

} // namespace

CorvaneShowAndLaunchHiddenApps::CorvaneShowAndLaunchHiddenApps() { registerClass(); }

CorvaneShowAndLaunchHiddenApps::~CorvaneShowAndLaunchHiddenApps() = default;

const runtime::Class& CorvaneShowAndLaunchHiddenApps::registerClass() {
    // The function-local static defines the runtime class once, after its base, however many pages
    // are made.
    static const runtime::Class& cls = [] () -> const runtime::Class& {
        ListController::registerClass();
        return runtime::Class::define(kClassName, "PSViewController");
    }();
    return cls;
}

const runtime::Class& CorvaneShowAndLaunchHiddenApps::objectClass() const { return registerClass(); }

void CorvaneShowAndLaunchHiddenApps::initForContentSize(Size size) {
    ListController::initForContentSize(size);
    (void)kRegistered;
    // Only whole records can be shown and launched; anything else in the list is left out.
    applicationsArray_ = dictionariesOf(Store::getObjectWithKey(std::string("HiddenApplications"), false));
    // The orientation is read once; it picks both the grid layout and the label's frame.
    IsInPortrait_ = !isLandscape(Application::shared().statusBarOrientation());

    mainAppView_ = TileGrid::makePageView();
    appScrollView_ = std::make_shared<ScrollView>(Screen::bounds());
    appScrollView_->setBackgroundColor(Color::clear());
    mainAppView_->addSubview(appScrollView_);
    setView(mainAppView_);

    // Runs after setView, because showNoHiddenAppsLabel adds its label to view().
    doneLoadingApps();
    navigationItem().title = navigationTitle();
}

void CorvaneShowAndLaunchHiddenApps::loadView() {
    if (!mainAppView_) mainAppView_ = std::make_shared<View>(Screen::bounds());
    setView(mainAppView_);
}

void CorvaneShowAndLaunchHiddenApps::willRotateToInterfaceOrientation(InterfaceOrientation orientation, double duration) {
    ListController::willRotateToInterfaceOrientation(orientation, duration);
    // A rotation closes the page instead of laying the grid out again for the new orientation.
    popAllControllers();
}

void CorvaneShowAndLaunchHiddenApps::viewDidDisappear(bool animated) {
    ListController::viewDidDisappear(animated);
    // Moving the list out empties tiles_ before any killMe runs; when the local copy ends, the
    // page no longer holds its tiles.
    auto tiles = std::move(tiles_);
    tiles_.clear();
    for (const auto& tile : tiles) tile->killMe();
}

void CorvaneShowAndLaunchHiddenApps::showNoHiddenAppsLabel() {
    // The frame is fixed by the orientation the page had when it was made.
    noHiddenAppsLabel_ = std::make_shared<Label>(IsInPortrait_ ? kNoHiddenAppsPortrait : kNoHiddenAppsLandscape);
    noHiddenAppsLabel_->setText(kNoHiddenAppsText);
    noHiddenAppsLabel_->setBackgroundColor(Color::clear());
    noHiddenAppsLabel_->setTextAlignment(TextAlignment::Center);
    noHiddenAppsLabel_->setTextColor(Color::white());
    noHiddenAppsLabel_->setFont(26, true);
    noHiddenAppsLabel_->setShadow(Color::black(), Size{2, 1});
    view()->addSubview(noHiddenAppsLabel_);
}

void CorvaneShowAndLaunchHiddenApps::doneLoadingApps() {
    // Sorting in place before the tiles are built makes each tile's tag follow name order.
    Catalogue::sortByAppName(applicationsArray_);
    // With no records, layOut still runs and sets the content height to 10 + 80 = 90 in portrait.
    showMiniAppsInScrollView();
    // The label is added only when no record was stored, over an empty grid.
    if (applicationsArray_.empty()) showNoHiddenAppsLabel();
}

void CorvaneShowAndLaunchHiddenApps::showMiniAppsInScrollView() {
    auto self = sharedAs<runtime::Object>();
    // One read of the preference file for every tile.
    const TileState state = TileState::read();
    IconCache icons; // each distinct icon decoded once for the page
    int n = 0;
    for (const Value& record : applicationsArray_) {
        auto tile = TileGrid::makeTile(record, ++n, self, state, &icons);
        tiles_.push_back(tile);
        appScrollView_->addSubview(tile);
    }
    TileGrid::layOut(*appScrollView_, IsInPortrait_ ? kPortrait : kLandscape);
}

void CorvaneShowAndLaunchHiddenApps::buttonWasHit(const Value& appDictionary) {
    const std::string* bundleID = stringField(appDictionary, kBundleID);
    // A record without a string "BundleID" cannot be launched, so the tap does nothing.
    if (!bundleID) return;
    // The companion reads the identifier when it hears the name, so it is stored first.
    if (!Store::writeDictToSave(Dictionary{{"LaunchThenDeleteAppID", Value(*bundleID)}})) {
        // Told now, the companion would launch whatever the file still names.
        errorAlert(kSaveErrorMessage, kSaveErrorTitle);
        return;
    }
    // The notification carries no data; the companion reads the identifier from the file written
    // just above.
    notify_post(kLaunchHiddenApp);
}

void CorvaneShowAndLaunchHiddenApps::popAllControllers() { TileGrid::popPagesOfClass(kClassName); }

} // namespace corvane
