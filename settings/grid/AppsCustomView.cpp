/*
 * A grid tile for one app record: an icon button, a name label and badges for custom, warning and
 * locked states. The kind of page holding it is found once by class name and decides which
 * notifications it answers and what a press reports. It observes two notifications through weak
 * pointers and shows or hides badges, or dims itself, when the named app changes; killMe and the
 * destructor unregister it. A press flashes the tile and hands the record to the page when the
 * page implements AppsCustomViewOwner.
 */
#include "settings/grid/AppsCustomView.h"
#include "settings/grid/IconCache.h"

#include "settings/grid/AppsCustomViewOwner.h"
#include "settings/store/NotificationNames.h"
#include "settings/store/Records.h"

#include "platform/uikit/Image.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Label.h"

namespace corvane {

using namespace platform;

namespace {
// Matched through isKindOfClass in this order, so at most one flag is set.
constexpr const char* kAllAppsClass = "CorvaneAllAppsController";
constexpr const char* kHideAppsClass = "CorvaneHideAppsController";
constexpr const char* kLaunchHiddenClass = "CorvaneShowAndLaunchHiddenApps";
// A notification object with this text makes every tile of the hide page recheck itself.
constexpr const char* kReloadAll = "ReloadAll";
} // namespace

// The class is known by name from the first tile on, so that pages and the
// screen can ask a view whether it is a tile.
AppsCustomView::AppsCustomView(const Rect& frame) : View(frame) { objectClass(); }

// The center keys observers by this pointer, so they must go before the tile does.
AppsCustomView::~AppsCustomView() { stopObserving(); }

const runtime::Class& AppsCustomView::objectClass() const { return runtime::Class::define("AppsCustomView", "UIView"); }

bool AppsCustomView::isWarningName(const std::string& appName) {
    // Exact, case-sensitive matches.
    return appName == "Settings" || appName == "Rock" || appName == "Cydia" || appName == "Phone";
}

std::shared_ptr<AppsCustomView> AppsCustomView::initWithFrame(const Rect& frame, const Value& andAppsDictionary,
                                                              std::shared_ptr<runtime::Object> andParentClass,
                                                              IconCache* icons) {
    // Reads the stored state on each call; the other overload lets a caller read it once for many
    // tiles.
    return initWithFrame(frame, andAppsDictionary, std::move(andParentClass), TileState::read(), icons);
}

std::shared_ptr<AppsCustomView> AppsCustomView::initWithFrame(const Rect& frame, const Value& andAppsDictionary,
                                                              std::shared_ptr<runtime::Object> andParentClass,
                                                              const TileState& state, IconCache* icons) {
    // Made shared before observe, which needs shared_from_this.
    auto tile = std::make_shared<AppsCustomView>(frame);
    tile->appDictionary_ = andAppsDictionary;
    tile->observe();
    // The page is held strongly until killMe.
    tile->_self = std::move(andParentClass);
    if (const auto& page = tile->_self) {
        if (page->isKindOfClass(kAllAppsClass))
            tile->IsAllAppsController_ = true;
        else if (page->isKindOfClass(kHideAppsClass))
            tile->IsHideAppsController_ = true;
        else if (page->isKindOfClass(kLaunchHiddenClass))
            tile->IsLaunchHiddenAppsController_ = true;
    }
    // Without a name, the tile is never a warning tile.
    if (const std::string* name = tile->appName()) tile->IsWarning_ = isWarningName(*name);
    tile->takeAppOptions(state);
    // Set after takeAppOptions, so these pages never show the custom badge.
    if (tile->IsHideAppsController_ || tile->IsLaunchHiddenAppsController_) tile->IsCustom_ = false;

    auto icon = std::make_shared<Button>(kIconFrame);
    if (const std::string* path = stringField(tile->appDictionary_, kIconPath))
        icon->setImage(icons ? icons->icon(*path) : IconCache().icon(*path));
    std::weak_ptr<AppsCustomView> weak = tile;
    // A weak capture: the tile owns the button, which owns the action, so a strong one would keep
    // the tile alive.
    icon->setAction([weak](Button& sender) {
        if (auto self = weak.lock()) self->appButtonPressed(sender);
    });
    tile->addSubview(icon);

    auto name = std::make_shared<Label>(kNameFrame);
    const std::string* text = tile->appName();
    name->setText(text ? *text : std::string());
    name->setNumberOfLines(1);
    name->setTextAlignment(TextAlignment::Center);
    name->setFont(12, true);
    name->setAdjustsFontSizeToFitWidth(true);
    name->setTextColor(Color::white());
    name->setShadow(Color::black(), Size{1, 2});
    name->setBackgroundColor(Color::clear());
    tile->addSubview(name);

    // Later badges lie on top. The warning badge gets tag 0, so childWithTag cannot find it.
    if (tile->IsCustom_) tile->addSubview(tile->badge(kCustomBadgeFrame, kCustomBadgePath, kCustomBadgeTag));
    if (tile->IsWarning_ && !tile->IsLaunchHiddenAppsController_)
        tile->addSubview(tile->badge(kWarningBadgeFrame, kWarningBadgePath, 0));
    if (tile->IsLocked_) tile->addSubview(tile->badge(kLockBadgeFrame, kLockBadgePath, kLockBadgeTag));

    // Dimming applies only on the hide page.
    if (tile->IsHideAppsController_) tile->takeHidden(state);
    return tile;
}

void AppsCustomView::observe() {
    center_ = &NotificationCenter::defaultCenter();
    std::weak_ptr<AppsCustomView> weak = std::static_pointer_cast<AppsCustomView>(shared_from_this());
    center_->addObserver(this, kReloadAppLockedOrNot, [weak](const Notification& n) {
        if (auto self = weak.lock()) self->loadIsLocked(n);
    });
    center_->addObserver(this, kReloadAppHiddenOrNot, [weak](const Notification& n) {
        if (auto self = weak.lock()) self->loadIfHidden(n);
    });
}

void AppsCustomView::stopObserving() {
    if (!center_) return;
    // Both names at once.
    center_->removeObserver(this);
    // Cleared so that killMe followed by the destructor unregisters only once.
    center_ = nullptr;
}

std::shared_ptr<View> AppsCustomView::badge(const Rect& frame, const char* imagePath, int tag) const {
    auto view = std::make_shared<ImageView>(frame, Image::imageWithContentsOfFile(imagePath));
    view->setBackgroundColor(Color::clear());
    view->setUserInteractionEnabled(false);
    // Tag 0 leaves the default, meaning no tag.
    if (tag) view->setTag(tag);
    return view;
}

std::shared_ptr<View> AppsCustomView::childWithTag(int tag) const {
    // Only the tile's own badges: the tile's tag is its place in the grid and may be anything.
    for (const auto& child : subviews())
        if (child->tag() == tag) return child;
    return nullptr;
}

const std::string* AppsCustomView::appName() const { return stringField(appDictionary_, kAppName); }

void AppsCustomView::checkForAppOptions() { takeAppOptions(TileState::read()); }

void AppsCustomView::takeAppOptions(const TileState& state) {
    const std::string* bundleID = stringField(appDictionary_, kBundleID);
    // Without a bundle ID, the tile is neither locked nor custom.
    IsLocked_ = bundleID && state.isLocked(*bundleID);
    IsCustom_ = bundleID && state.isCustom(*bundleID);
}

void AppsCustomView::checkIfAppIsHidden() { takeHidden(TileState::read()); }

void AppsCustomView::takeHidden(const TileState& state) {
    IsHidden_ = state.isHidden(appDictionary_);
    // Set outside an animation block, so any alpha animation running on the tile ends.
    setAlpha(IsHidden_ ? 0.5 : 1.0);
}

void AppsCustomView::loadIsLocked(const Notification& notification) {
    // Only All Apps tiles answer, and only when the object's description equals the app name.
    if (notification.object.isAbsent() || !IsAllAppsController_) return;
    const std::string* name = appName();
    if (!name || notification.object.description() != *name) return;
    checkForAppOptions();
    // An existing lock badge is shown again rather than added twice; a tile that started unlocked
    // gets one made now.
    if (IsLocked_) {
        if (auto lock = childWithTag(kLockBadgeTag))
            lock->setHidden(false);
        else
            addSubview(badge(kLockBadgeFrame, kLockBadgePath, kLockBadgeTag));
    } else {
        // Unlocking also hides the custom badge, while locking does not show it again.
        if (auto lock = childWithTag(kLockBadgeTag)) lock->setHidden(true);
        if (auto custom = childWithTag(kCustomBadgeTag)) custom->setHidden(true);
    }
}

void AppsCustomView::loadIfHidden(const Notification& notification) {
    if (notification.object.isAbsent() || !IsHideAppsController_) return;
    std::string text = notification.object.description();
    const std::string* name = appName();
    // ReloadAll rechecks each tile; otherwise only the named app's tile rechecks.
    if (text == kReloadAll || (name && text == *name)) checkIfAppIsHidden();
}

void AppsCustomView::appButtonPressed(Button&) {
    // The target value, not the shown one, so a press during a flash returns to the settled
    // opacity.
    double remembered = alpha();
    // Set outside the block, which ends any running animation and shows 0 at once; the block then
    // eases back over kFlashSeconds.
    setAlpha(0);
    std::weak_ptr<AppsCustomView> weak = std::static_pointer_cast<AppsCustomView>(shared_from_this());
    View::animateWithDuration(kFlashSeconds, [weak, remembered] {
        if (auto self = weak.lock()) self->setAlpha(remembered);
    });

    // The page may detach this tile while it answers; keep both for the call.
    auto page = _self;
    // A page without the owner interface gets no report.
    auto owner = std::dynamic_pointer_cast<AppsCustomViewOwner>(page);
    if (!owner) return;
    // A copy, so the page still has the record if it calls killMe while answering.
    Value record = appDictionary_;
    if (IsAllAppsController_) {
        if (IsWarning_)
            owner->showError(record);
        else
            owner->applicationsAlert(record);
    } else if (IsHideAppsController_) {
        // The stored state is read again before reporting, so the page gets the current hidden
        // flag.
        checkIfAppIsHidden();
        owner->buttonWasHit(record, IsHidden_);
    } else if (IsLaunchHiddenAppsController_) {
        owner->buttonWasHit(record);
    }
}

void AppsCustomView::killMe() {
    stopObserving();
    // Without the page, later presses still flash but report nothing.
    _self.reset();
    appDictionary_ = Value();
}

} // namespace corvane
