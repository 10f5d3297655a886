#pragma once
// The page titled "All Applications": asks the provider for a fresh catalogue,
// follows its stages behind the loading overlay, shows one tile per record in a
// scroll view laid out once for the orientation it was made in, and locks or
// unlocks the application of a tapped tile through a sheet. Every change rewrites
// "Identifiers" whole from the page's working copy, records it in "TempAppCheck"
// and "TempUnlock", and tells the home-screen companion, the guard and the tiles.

#include "settings/grid/AppsCustomView.h"
#include "settings/grid/AppsCustomViewOwner.h"
#include "settings/grid/TileGrid.h"
#include "settings/root/LoadingOverlay.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/preferences/ListController.h"
#include "platform/uikit/ActionSheet.h"
#include "platform/uikit/AlertView.h"
#include "platform/uikit/ScrollView.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

class AdBannerView;

class CorvaneAllAppsController : public platform::ListController,
                                 public AppsCustomViewOwner,
                                 public platform::ActionSheetDelegate,
                                 public platform::AlertViewDelegate {
public:
    static constexpr const char* kClassName = "CorvaneAllAppsController";
    static constexpr int kLockSheetTag = 69691;
    static constexpr int kUnlockSheetTag = 42042;
    // The index a dismissal by the page gives: no prompt of the page has it.
    static constexpr int kDismissIndex = 5;
    static constexpr double kWarningDelay = 0.1;
    static constexpr double kFadeInSeconds = 0.8;

    // The shared grid with this page's room under the last row.
    using Layout = TileGrid::Layout;
    static constexpr Layout kPortrait{TileGrid::kPortraitColumns, TileGrid::kPortraitPitch, 140, 225};
    static constexpr Layout kLandscape{TileGrid::kLandscapeColumns, TileGrid::kLandscapePitch, 415, 515};

    CorvaneAllAppsController();
    ~CorvaneAllAppsController() override;
    const platform::runtime::Class& objectClass() const override;
    static const platform::runtime::Class& registerClass();

    void initForContentSize(platform::Size size) override;
    std::string navigationTitle() const { return "All Applications"; }

    void startRunningTable();
    void waitingToLoadApps();
    void updateAppLoading();
    void checkApps();
    void doneLoadingApps();
    void finishTableInit();
    void showMiniAppsInScrollView();

    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void willRotateToInterfaceOrientation(platform::InterfaceOrientation orientation, double duration) override;

    // What the tiles call.
    void applicationsAlert(const platform::Value& appDictionary) override;
    void showError(const platform::Value& appDictionary) override;
    void openAlert();

    void alertView(platform::AlertView& alert, int clickedButtonAtIndex) override;
    void actionSheet(platform::ActionSheet& sheet, int clickedButtonAtIndex) override;
    void willLockApplication(bool lock);
    void errorAlert(const std::string& message, const std::string& withTitle);
    void killAlerts();

    // Closes every grid page on top of the Settings app's navigation stack.
    static void popAllControllers();

    // What the page holds, for those who look at it.
    const platform::Array& applicationsArray() const { return applicationsArray_; }
    const std::vector<std::shared_ptr<AppsCustomView>>& appButtonsArray() const { return appButtonsArray_; }
    const platform::Array& identifiersArray() const { return identifiersArray_; }
    const std::shared_ptr<platform::ScrollView>& appScrollView() const { return appScrollView_; }
    const std::shared_ptr<platform::View>& mainAppView() const { return mainAppView_; }
    LoadingOverlay* waitHud() const { return waitHud_.get(); }
    int AppLoading() const { return AppLoading_; }
    bool IsInPortrait() const { return IsInPortrait_; }
    const std::shared_ptr<platform::ActionSheet>& lockSheet() const { return lockSheet_; }
    const std::shared_ptr<platform::ActionSheet>& unlockSheet() const { return unlockSheet_; }
    const std::shared_ptr<platform::AlertView>& warningAlert() const { return errorAlert_; }
    const std::shared_ptr<AdBannerView>& bannerView() const { return bannerView_; }

protected:
    void loadView() override;

private:
    void observe(const char* name, void (CorvaneAllAppsController::*handler)());
    const Layout& layout() const { return IsInPortrait_ ? kPortrait : kLandscape; }
    std::shared_ptr<platform::ActionSheet> makeSheet(bool unlock);
    // "Save Error!" among the page's messages.
    void notSaved();

    std::optional<std::string> bundleID_;
    std::vector<std::string> bundleIDS_;
    platform::Value uniPass_;
    platform::Value saveDict_;
    platform::Array applicationsArray_;
    std::vector<std::shared_ptr<AppsCustomView>> appButtonsArray_;
    platform::Array identifiersArray_;
    std::unique_ptr<LoadingOverlay> waitHud_;
    int AppLoading_ = 0;
    bool IsFolder_ = false;
    std::shared_ptr<platform::ScrollView> appScrollView_;
    std::shared_ptr<platform::View> mainAppView_;
    std::optional<std::string> appNameFinal_;
    std::shared_ptr<platform::ActionSheet> lockSheet_;
    std::shared_ptr<platform::ActionSheet> unlockSheet_;
    std::shared_ptr<platform::AlertView> errorAlert_;
    // The page's messages ("Loading Error", the one-time hint, "Save Error!"): they go with the page.
    std::vector<std::shared_ptr<platform::AlertView>> messages_;
    bool IsInPortrait_ = true;
    std::shared_ptr<AdBannerView> bannerView_;

    platform::Timer openAlertTimer_;
    platform::NotificationCenter* center_ = nullptr;
};

} // namespace corvane
