/*
 * Starts the guarded apps, each in its own context on the device. Every function enters the app's
 * context with a Scope, so Application::shared() refers to that app. An app counts as running once
 * it has a root view controller, so launch acts only the first time.
 */
#include "sim/GuardApps.h"

#include "platform/camera/WPadCameraPageController.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/NavigationController.h"
#include "sim/SimDevice.h"
#include "sim/SubstrateLoader.h"

namespace sim {

namespace {

std::shared_ptr<platform::ViewController> rootFor(const std::string& appName) {
    if (appName == "Camera") {
        // Camera's root is the camera page itself, not wrapped in navigation.
        auto camera = std::make_shared<platform::WPadCameraPageController>();
        camera->navigationItem().title = "Camera";
        return camera;
    }
    auto page = std::make_shared<platform::ViewController>();
    page->navigationItem().title = appName == "Photos" ? "Albums" : appName;
    return std::make_shared<platform::NavigationController>(page);
}

} // namespace

bool GuardApps::isRunning(SimDevice& device, const std::string& appName) {
    platform::AppContext::Scope scope(device.app(appName));
    return platform::Application::shared().rootViewController() != nullptr;
}

std::optional<std::string> GuardApps::launch(SimDevice& device, const std::string& appName) {
    // Apps that are not injected, and apps already running, return without any change.
    if (!SubstrateLoader::injects(appName) || isRunning(device, appName)) return std::nullopt;
    platform::AppContext& app = device.app(appName);
    std::optional<std::string> failure;
    std::string error;
    // A failed injection is reported, yet the root page is still installed.
    if (!SubstrateLoader::inject(app, &error)) failure = "the guard was not injected: " + error;
    platform::AppContext::Scope scope(app);
    platform::Application::shared().setRootViewController(rootFor(appName));
    return failure;
}

std::shared_ptr<platform::WPadCameraPageController> GuardApps::cameraPage(SimDevice& device) {
    platform::AppContext::Scope scope(device.app("Camera"));
    // The result is null when Camera has not started.
    return std::dynamic_pointer_cast<platform::WPadCameraPageController>(
        platform::Application::shared().rootViewController());
}

} // namespace sim
