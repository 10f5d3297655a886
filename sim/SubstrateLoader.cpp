#include "sim/SubstrateLoader.h"

#include "platform/foundation/AppContext.h"

#include <algorithm>
#include <dlfcn.h>

namespace sim {

namespace {
// The library stays loaded for the life of the process, as it does in a host app.
void* guardLibrary = nullptr;
} // namespace

const std::vector<std::string>& SubstrateLoader::injectedApps() {
    static const std::vector<std::string> apps{"Photos", "Camera", "Notes"};
    return apps;
}

bool SubstrateLoader::injects(const std::string& appName) {
    const auto& apps = injectedApps();
    return std::find(apps.begin(), apps.end(), appName) != apps.end();
}

bool SubstrateLoader::inject(platform::AppContext& app, std::string* error) {
    if (guardLibrary) return true;
    platform::AppContext::Scope scope(app);
    guardLibrary = ::dlopen(CORVANE_GUARD_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!guardLibrary && error) {
        const char* reason = ::dlerror();
        *error = reason ? reason : "cannot load " CORVANE_GUARD_LIBRARY;
    }
    return guardLibrary != nullptr;
}

bool SubstrateLoader::isLoaded() { return guardLibrary != nullptr; }

} // namespace sim
