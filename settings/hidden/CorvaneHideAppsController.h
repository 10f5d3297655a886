#pragma once
// The page titled "Hide Applications": asks the provider for a fresh catalogue,
// follows its stages behind the loading overlay, and shows every application the
// owner may hide (no folders, not the system's own applications, and every
// hidden record whatever the catalogue now holds) as a tile over the wallpaper.
// A tapped tile offers to hide or show its application through a sheet; the
// page keeps the hidden list ("HiddenApplications") of whole records, written
// whole after each change, and tells the tiles and the home-screen companion.

#include "settings/grid/AppsCustomView.h"
#include "settings/grid/AppsCustomViewOwner.h"
#include "settings/grid/TileGrid.h"
#include "settings/root/LoadingOverlay.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/preferences/ListController.h"
#include "platform/uikit/ActionSheet.h"
#include "platform/uikit/AlertView.h"
#include "platform/uikit/ScrollView.h"

#include <memory>
#include <string>
#include <vector>

namespace corvane {

class CorvaneHideAppsController : public platform::ListController,
                                  public AppsCustomViewOwner,
                                  public platform::ActionSheetDelegate {
public:
    static constexpr const char* kClassName = "CorvaneHideAppsController";
    static constexpr int kHideSheetTag = 64202;
    static constexpr int kShowSheetTag = 94208;
    // The index a dismissal by the page gives: no sheet of the page has it.
    static constexpr int kDismissIndex = 5;

    // The shared grid with this page's room under the last row.
    static constexpr TileGrid::Layout kPortrait{TileGrid::kPortraitColumns, TileGrid::kPortraitPitch, 80, 165};
    static constexpr TileGrid::Layout kLandscape{TileGrid::kLandscapeColumns, TileGrid::kLandscapePitch, 325, 425};

    CorvaneHideAppsController();
    ~CorvaneHideAppsController() override;
    const platform::runtime::Class& objectClass() const override;
    static const platform::runtime::Class& registerClass();

    void initForContentSize(platform::Size size) override;
    std::string navigationTitle() const { return "Hide Applications"; }

    void willRotateToInterfaceOrientation(platform::InterfaceOrientation orientation, double duration) override;
    void viewDidDisappear(bool animated) override;
    void killAlerts();

    void startRunningTable();
    void waitingToLoadApps();
    void updateAppLoading();
    void checkApps();
    void doneLoadingApps();
    void finishTableInit();
    void showMiniAppsInScrollView();

    // What the tiles call: buttonWasHit:withHidden:.
    void buttonWasHit(const platform::Value& appDictionary, bool withHidden) override;
    void actionSheet(platform::ActionSheet& sheet, int clickedButtonAtIndex) override;
    // True hides the record of the last tapped tile, false shows it again.
    void hideApplication(bool hide);
    void errorAlert(const std::string& message, const std::string& withTitle);

    // Closes every hide page on top of the Settings app's navigation stack.
    static void popAllControllers();

    // What the page holds, for those who look at it.
    const platform::Array& identifiersArray() const { return identifiersArray_; }
    const std::vector<std::shared_ptr<AppsCustomView>>& appButtonsArray() const { return appButtonsArray_; }
    const platform::Array& applicationsArray() const { return applicationsArray_; }
    const std::shared_ptr<platform::ScrollView>& appScrollView() const { return appScrollView_; }
    const platform::Value& appDictionary() const { return appDictionary_; }
    const std::shared_ptr<platform::View>& mainAppView() const { return mainAppView_; }
    LoadingOverlay* waitHud() const { return waitHud_.get(); }
    int AppLoading() const { return AppLoading_; }
    const std::shared_ptr<platform::ActionSheet>& lockSheet() const { return lockSheet_; }
    const std::shared_ptr<platform::ActionSheet>& unlockSheet() const { return unlockSheet_; }
    bool IsInPortrait() const { return IsInPortrait_; }

protected:
    void loadView() override;

private:
    void observe(const char* name, void (CorvaneHideAppsController::*handler)());
    std::shared_ptr<platform::ActionSheet> makeSheet(bool show);

    std::unique_ptr<LoadingOverlay> waitHud_;
    platform::Array identifiersArray_;
    std::vector<std::shared_ptr<AppsCustomView>> appButtonsArray_;
    platform::Array applicationsArray_;
    std::shared_ptr<platform::ScrollView> appScrollView_;
    platform::Value appDictionary_;
    std::shared_ptr<platform::View> mainAppView_;
    int AppLoading_ = 0;
    std::shared_ptr<platform::ActionSheet> lockSheet_;
    std::shared_ptr<platform::ActionSheet> unlockSheet_;
    bool IsInPortrait_ = true;
    // The page's messages ("Loading Error", "Warning"): they go with the page.
    std::vector<std::shared_ptr<platform::AlertView>> messages_;

    platform::NotificationCenter* center_ = nullptr;
};

} // namespace corvane
