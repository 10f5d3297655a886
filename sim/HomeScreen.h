#pragma once
// The home screen of the simulated device, kept by the home-screen companion in
// the SpringBoard app: one icon per installed application and folder, in the
// provider's order, leaving out the applications of the hidden list
// ("HiddenApplications", matched by "BundleID"). Like the real companion it reads
// the preference file itself, when the device starts and on every
// "zelt.corvanepro.relayout.screen". On "zelt.corvanepro.launch.hidden.app" it
// launches the application named by "LaunchThenDeleteAppID" and deletes that key.
//
// The screen is SpringBoard's root page, so that "screen" and "shot" show it when
// the home screen is in front.

#include "platform/foundation/AppContext.h"
#include "platform/uikit/ViewController.h"

#include <memory>
#include <string>
#include <vector>

namespace sim {

class Provider;

class HomeScreen {
public:
    struct Icon {
        std::string name;
        std::string bundleID;
        bool operator==(const Icon&) const = default;
    };
    static constexpr const char* kPageTitle = "Home";
    static constexpr int kColumns = 5;

    HomeScreen(platform::AppContext& springBoard, const Provider& provider);
    ~HomeScreen();
    HomeScreen(const HomeScreen&) = delete;
    HomeScreen& operator=(const HomeScreen&) = delete;

    // Lays the icons out again from the installed applications and the hidden list.
    void relayout();
    // Launches the application the settings asked for, once, and deletes the request.
    void launchRequested();

    const std::vector<Icon>& icons() const { return icons_; }
    // Every launch performed, in order: the bundle identifiers.
    const std::vector<std::string>& launched() const { return launched_; }
    int layoutCount() const { return layouts_; }

    // "icon: NAME" per icon, then "launched: BUNDLEID" per launch (and a line for
    // a request that named no installed application).
    std::vector<std::string> describe() const;

private:
    platform::AppContext& context_;
    const Provider& provider_;
    std::shared_ptr<platform::ViewController> page_;
    std::vector<Icon> icons_;
    std::vector<std::string> launched_;
    std::vector<std::string> log_;
    int layouts_ = 0;
};

} // namespace sim
