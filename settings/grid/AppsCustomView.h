#pragma once
// The application grid: AppsCustomView is the tile that stands for one application
// or folder on the three grid pages (all applications, hide, launch hidden), and
// CorvaneAllAppsController the page where applications are locked one by one.
//
// A tile is made for a page and takes its mode from the page's class: grid mode
// shows the lock, custom-password and warning badges and follows lock changes;
// hide mode shows the lock badge, fades hidden applications and follows hide
// changes; launch mode only shows the lock badge. A tap flashes the tile and hands
// its record to the page. A tile holds its page until the page detaches it with
// killMe, which the pages do when they disappear.

#include "settings/grid/TileState.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/View.h"

#include <memory>

namespace corvane {

class IconCache;

class AppsCustomView : public platform::View {
public:
    static constexpr int kCustomBadgeTag = 57701;
    static constexpr int kLockBadgeTag = 11332;
    static constexpr platform::Rect kIconFrame{0, 0, 72, 72};
    static constexpr platform::Rect kNameFrame{0, 72, 72, 15};
    static constexpr platform::Rect kCustomBadgeFrame{-3, -2, 18, 18};
    static constexpr platform::Rect kWarningBadgeFrame{21.5, 19, 30, 30};
    static constexpr platform::Rect kLockBadgeFrame{47, 47, 32, 32};
    static constexpr const char* kCustomBadgePath =
        "/System/Library/PreferenceBundles/CorvaneLiteiPadSettings.bundle/CorvanePassword.png";
    static constexpr const char* kWarningBadgePath =
        "/System/Library/PreferenceBundles/CorvaneLiteiPadSettings.bundle/CorvaneWarning.png";
    static constexpr const char* kLockBadgePath =
        "/System/Library/PreferenceBundles/CorvaneLiteiPadSettings.bundle/CorvaneLock2.png";
    static constexpr double kFlashSeconds = 0.5;

    // initWithFrame:andAppsDictionary:andParentClass:, reading the preference file itself.
    static std::shared_ptr<AppsCustomView> initWithFrame(const platform::Rect& frame,
                                                         const platform::Value& andAppsDictionary,
                                                         std::shared_ptr<platform::runtime::Object> andParentClass,
                                                         IconCache* icons = nullptr);
    // The same with the state its page read once for all of its tiles.
    static std::shared_ptr<AppsCustomView> initWithFrame(const platform::Rect& frame,
                                                         const platform::Value& andAppsDictionary,
                                                         std::shared_ptr<platform::runtime::Object> andParentClass,
                                                         const TileState& state, IconCache* icons = nullptr);
    explicit AppsCustomView(const platform::Rect& frame);
    ~AppsCustomView() override;
    const platform::runtime::Class& objectClass() const override;

    // The warning names: applications whose locking can shut the owner out.
    static bool isWarningName(const std::string& appName);

    // Each reads the preference file afresh.
    void checkForAppOptions();
    void checkIfAppIsHidden();
    // loadIsLocked: and loadIfHidden:
    void loadIsLocked(const platform::Notification& notification);
    void loadIfHidden(const platform::Notification& notification);
    // appButtonPressed:
    void appButtonPressed(platform::Button& sender);
    void killMe();

    const platform::Value& appDictionary() const { return appDictionary_; }
    bool IsLocked() const { return IsLocked_; }
    bool IsCustom() const { return IsCustom_; }
    bool IsWarning() const { return IsWarning_; }
    bool IsHidden() const { return IsHidden_; }
    bool IsAllAppsController() const { return IsAllAppsController_; }
    bool IsHideAppsController() const { return IsHideAppsController_; }
    bool IsLaunchHiddenAppsController() const { return IsLaunchHiddenAppsController_; }
    const std::shared_ptr<platform::runtime::Object>& owner() const { return _self; }

private:
    void observe();
    void takeAppOptions(const TileState& state);
    void takeHidden(const TileState& state);
    void stopObserving();
    std::shared_ptr<platform::View> badge(const platform::Rect& frame, const char* imagePath, int tag) const;
    std::shared_ptr<platform::View> childWithTag(int tag) const;
    // The record's "AppName" when it is a text.
    const std::string* appName() const;

    platform::Value appDictionary_;
    bool IsLocked_ = false;
    bool IsCustom_ = false;
    bool IsWarning_ = false;
    bool IsHidden_ = false;
    bool IsAllAppsController_ = false;
    bool IsHideAppsController_ = false;
    bool IsLaunchHiddenAppsController_ = false;
    std::shared_ptr<platform::runtime::Object> _self;
    platform::NotificationCenter* center_ = nullptr;
};

} // namespace corvane
