#pragma once
// The hosts of the guarded apps: Photos, Camera and Notes. An app starts the
// first time it is brought to the front: the substrate loader injects the guard
// into it first, then the app shows its root page (for Camera the camera page).

#include <memory>
#include <optional>
#include <string>

namespace platform {
class WPadCameraPageController;
}

namespace sim {

class SimDevice;

class GuardApps {
public:
    // Starts the app when it is one of the guarded apps and not running yet.
    // An error text when the guard cannot be injected (the app starts anyway,
    // unguarded, as it would on a device without the library).
    static std::optional<std::string> launch(SimDevice& device, const std::string& appName);
    static bool isRunning(SimDevice& device, const std::string& appName);

    // The Camera app's camera page; null before the app started.
    static std::shared_ptr<platform::WPadCameraPageController> cameraPage(SimDevice& device);
};

} // namespace sim
