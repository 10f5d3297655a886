#pragma once
// The page titled "Launch Hidden Apps": the hidden list as it stands when the
// page is made, one tile per stored record over the wallpaper, sorted by name.
// A tapped tile stores its application's identifier in "LaunchThenDeleteAppID"
// and then asks the home-screen companion to launch it; the page itself does
// not change. With nothing hidden the page says "No Hidden Applications".

#include "settings/grid/AppsCustomView.h"
#include "settings/grid/AppsCustomViewOwner.h"
#include "settings/grid/TileGrid.h"
#include "settings/hidden/CorvaneHideAppsController.h"

#include "platform/preferences/ListController.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/ScrollView.h"

#include <memory>
#include <string>
#include <vector>

namespace corvane {

class CorvaneShowAndLaunchHiddenApps : public platform::ListController, public AppsCustomViewOwner {
public:
    static constexpr const char* kClassName = "CorvaneShowAndLaunchHiddenApps";
    static constexpr const char* kNoHiddenAppsText = "No Hidden Applications";
    static constexpr platform::Rect kNoHiddenAppsPortrait{75, 350, 320, 100};
    static constexpr platform::Rect kNoHiddenAppsLandscape{195, 300, 320, 100};

    // Exactly the arrangement of the hide page.
    static constexpr TileGrid::Layout kPortrait = CorvaneHideAppsController::kPortrait;
    static constexpr TileGrid::Layout kLandscape = CorvaneHideAppsController::kLandscape;

    CorvaneShowAndLaunchHiddenApps();
    ~CorvaneShowAndLaunchHiddenApps() override;
    const platform::runtime::Class& objectClass() const override;
    static const platform::runtime::Class& registerClass();

    void initForContentSize(platform::Size size) override;
    std::string navigationTitle() const { return "Launch Hidden Apps"; }

    void willRotateToInterfaceOrientation(platform::InterfaceOrientation orientation, double duration) override;
    void viewDidDisappear(bool animated) override;
    void showNoHiddenAppsLabel();
    void doneLoadingApps();
    void showMiniAppsInScrollView();

    // What the tiles call: buttonWasHit:.
    void buttonWasHit(const platform::Value& appDictionary) override;

    // Closes every launch page on top of the Settings app's navigation stack.
    static void popAllControllers();

    // What the page holds, for those who look at it.
    const platform::Array& applicationsArray() const { return applicationsArray_; }
    const std::shared_ptr<platform::ScrollView>& appScrollView() const { return appScrollView_; }
    const std::shared_ptr<platform::View>& mainAppView() const { return mainAppView_; }
    const std::shared_ptr<platform::Label>& noHiddenAppsLabel() const { return noHiddenAppsLabel_; }
    bool IsInPortrait() const { return IsInPortrait_; }

protected:
    void loadView() override;

private:
    platform::Array applicationsArray_;
    std::shared_ptr<platform::ScrollView> appScrollView_;
    std::shared_ptr<platform::View> mainAppView_;
    bool IsInPortrait_ = true;
    std::shared_ptr<platform::Label> noHiddenAppsLabel_;
    // The tiles hold the page until they are let go, which the page does when it
    // disappears, so that a closed page is released with its tiles.
    std::vector<std::shared_ptr<AppsCustomView>> tiles_;
};

} // namespace corvane
