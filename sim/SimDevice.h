#pragma once
// The simulated tablet: a device folder laid out like the real one, and the apps
// that run on it, all in this one process. The folder is where every absolute
// device path of the system lands; each app is a platform::AppContext with its
// own default notification centre. The clock and the system-wide centre are the
// process's, as they are the device's.

#include "platform/foundation/AppContext.h"
#include "sim/DeviceFolder.h"
#include "sim/Enforcer.h"
#include "sim/HomeScreen.h"
#include "sim/Provider.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sim {

struct SimDeviceOptions {
    // Host folder of the device; created when missing. A folder that is neither
    // empty nor a device folder is refused (DeviceFolderRefused).
    std::string folder = "./device";
    // The folder already taken by this process (its lock held); taken by the
    // device when null.
    std::shared_ptr<DeviceFolder> takenFolder;
    // The app-information provider is not installed: its folder is absent.
    bool noProvider = false;
    // The Pro edition of the enforcer is installed.
    bool pro = false;
    // A catalogue to serve instead of the provider's demo one (kept for the provider).
    std::string cataloguePath;
    // A PNG picture on this machine to install as the saved wallpaper.
    std::string wallpaperPath;
    // Where the bundle's resources come from; its files are installed into the bundle folder.
    std::string bundleResources = CORVANE_BUNDLE_RESOURCES;
};

class SimDevice {
public:
    // Lays the folder out and makes it the device root of the process. Throws
    // std::runtime_error when the folder cannot be made or the wallpaper is no
    // PNG file that can be installed.
    explicit SimDevice(SimDeviceOptions options = {});
    ~SimDevice();
    SimDevice(const SimDevice&) = delete;
    SimDevice& operator=(const SimDevice&) = delete;

    // Empties a device folder so that the next start begins from an empty device.
    // Only a folder marked as a device (or a missing one) is touched; anything
    // else is an error text and is left as it is.
    static std::optional<std::string> erase(const std::string& folder) { return DeviceFolder::erase(folder); }

    const SimDeviceOptions& options() const { return options_; }
    // The device folder as an absolute host path.
    const std::string& folder() const { return folder_; }

    // The apps of the device, by name ("Settings", "SpringBoard", "Photos", "Camera", "Notes").
    static const std::vector<std::string>& appNames();
    // Throws std::out_of_range for a name that is not one of appNames().
    platform::AppContext& app(const std::string& name);

    // The app in front ("Settings" at start). Its context is the current one
    // between commands, so what a person does reaches the app they see.
    const std::string& frontApp() const { return front_; }
    // Brings the app to the front: the app in front resigns active and enters
    // the background, then the new one becomes active. Throws std::out_of_range
    // for a name that is not one of appNames(). Called between commands, with no
    // other app context made current.
    void bringToFront(const std::string& name);

    // The settings bundle, loaded into the Settings app the first time it is asked
    // for, as the Settings app loads it. Null when it cannot be loaded; error then
    // holds the loader's reason.
    void* settingsBundle(std::string* error = nullptr);

    // The companions: the app-information provider and the home screen's enforcer.
    Provider& provider() { return *provider_; }
    Enforcer& enforcer() { return *enforcer_; }
    // The home screen the enforcer keeps in SpringBoard.
    HomeScreen& homeScreen() { return *homeScreen_; }

private:
    void layOut();
    // "killall SpringBoard" on this device: the home screen and its companion
    // start again on the next turn of the run loop, reading the preference file.
    void restartHomeScreen();

    SimDeviceOptions options_;
    // Held while the device is open: no other process lays out the same folder.
    std::shared_ptr<DeviceFolder> taken_;
    std::string folder_;
    std::map<std::string, std::unique_ptr<platform::AppContext>> apps_;
    std::unique_ptr<Provider> provider_;
    std::unique_ptr<Enforcer> enforcer_;
    std::unique_ptr<HomeScreen> homeScreen_;
    void* settingsBundle_ = nullptr;
    std::string front_;
    // Declared after apps_: it is undone before the contexts go.
    std::unique_ptr<platform::AppContext::Scope> frontScope_;
};

} // namespace sim
