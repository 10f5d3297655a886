#pragma once
// The device's substrate loader: injects the guard library into the apps its
// filter names (Photos, Camera and Notes), as the code-injection framework does
// when such an app starts. The whole device is one process, so the library is
// loaded once, by the first of those apps to start, and its initialiser runs
// with that app's context current; its hooks then reach every app.

#include <string>
#include <vector>

namespace platform {
class AppContext;
}

namespace sim {

class SubstrateLoader {
public:
    // The apps the guard is injected into.
    static const std::vector<std::string>& injectedApps();
    static bool injects(const std::string& appName);

    // Loads the guard with the app's context current, unless it is loaded
    // already. False when it cannot be loaded; error then holds the reason.
    static bool inject(platform::AppContext& app, std::string* error = nullptr);
    static bool isLoaded();
};

} // namespace sim
