#include "sim/SimDevice.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/SpringBoard.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/Application.h"
#include "sim/HostFiles.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace sim {

namespace fs = std::filesystem;

namespace {

constexpr const char* kPreferencesFolder = "var/mobile/Library/Preferences";
constexpr const char* kProviderFolder = "var/mobile/Library/Tesselo";
constexpr const char* kBundleFolder = "System/Library/PreferenceBundles/CorvaneLiteiPadSettings.bundle";
constexpr const char* kSubstrateFolder = "Library/MobileSubstrate/DynamicLibraries";
constexpr const char* kProLibrary = "Library/MobileSubstrate/DynamicLibraries/CorvanePro.dylib";
constexpr const char* kWallpaperFolder = "var/mobile/Library/CorvaneLiteiPad";
constexpr const char* kWallpaperFile = "var/mobile/Library/CorvaneLiteiPad/SavedWallpaper.png";

// Folders are made 0755 whatever the umask: none of them is writable by others.
// A folder kept from a run under a permissive umask is closed the same way,
// below the device folder.
void makeFolder(const fs::path& path, const fs::path& root) {
    if (!platform::makeHostFolders(path.string())) throw std::runtime_error("cannot create folder " + path.string());
    fs::path at = root;
    std::error_code ec;
    auto close = [&](const fs::path& folder) {
        struct stat st {};
        if (::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & 022))
            ::chmod(folder.c_str(), st.st_mode & 0755);
    };
    // The device folder itself is the person's choice (it may be /tmp) and stays as it is.
    for (const auto& part : path.lexically_relative(root)) {
        if (part == "." || part.empty()) continue;
        at /= part;
        close(at);
    }
}

} // namespace

SimDevice::SimDevice(SimDeviceOptions options) : options_(std::move(options)) {
    taken_ = options_.takenFolder ? options_.takenFolder : std::make_shared<DeviceFolder>(options_.folder);
    options_.takenFolder.reset();
    folder_ = taken_->path();
    layOut();
    platform::Device::setRoot(folder_);
    for (const auto& name : appNames()) apps_.emplace(name, std::make_unique<platform::AppContext>(name));
    provider_ = std::make_unique<Provider>();
    if (!options_.cataloguePath.empty()) provider_->setCatalogueFile(fs::absolute(options_.cataloguePath).string());
    enforcer_ = std::make_unique<Enforcer>(app("SpringBoard"));
    homeScreen_ = std::make_unique<HomeScreen>(app("SpringBoard"), *provider_);
    // Only the app in front is active; the others wait in the background (the
    // home screen runs all the time).
    for (const auto& name : appNames()) {
        if (name == "Settings" || name == "SpringBoard") continue;
        platform::AppContext::Scope scope(app(name));
        platform::Application::shared().resignActive();
    }
    front_ = "Settings";
    frontScope_ = std::make_unique<platform::AppContext::Scope>(app(front_));
    platform::SpringBoard::setRestarter([this] { restartHomeScreen(); });
}

SimDevice::~SimDevice() {
    // The device goes off as a person leaves it: the app in front first goes to
    // the background, so that it closes what it has open. The settings bundle
    // closes every page of its own then; a grid page, held by its tiles until it
    // closes, would otherwise outlive the device.
    if (apps_.count(front_)) {
        platform::AppContext::Scope scope(app(front_));
        platform::Application::shared().resignActive();
    }
    platform::SpringBoard::setRestarter({});
}

void SimDevice::restartHomeScreen() {
    platform::AppContext::Scope scope(app("SpringBoard"));
    platform::RunLoop::main().schedule(0, [this] {
        enforcer_->restart();
        homeScreen_->relayout();
    });
}

void SimDevice::bringToFront(const std::string& name) {
    platform::AppContext& next = app(name);
    if (name != front_) {
        platform::InterfaceOrientation held;
        {
            platform::AppContext::Scope scope(app(front_));
            held = platform::Application::shared().statusBarOrientation();
            platform::Application::shared().resignActive();
        }
        frontScope_.reset();
        front_ = name;
        frontScope_ = std::make_unique<platform::AppContext::Scope>(next);
        // The tablet is held one way for every app: the one coming up turns to it.
        if (platform::Application::shared().statusBarOrientation() != held) platform::Application::shared().rotateTo(held);
    }
    platform::Application::shared().becomeActive();
}

void SimDevice::layOut() {
    const fs::path root(folder_);
    makeFolder(root, root);
    std::error_code ec;
    makeFolder(root / kPreferencesFolder, root);
    makeFolder(root / kBundleFolder, root);
    makeFolder(root / kSubstrateFolder, root);
    // A device folder made inside a working copy stays out of its status, pictures
    // included; a file of the person's own is left as it is.
    if (!fs::exists(root / ".gitignore", ec))
        platform::writeFileAtomically((root / ".gitignore").string(), "# a simulated device folder\n*\n", 0644);

    // The options say what is installed, also on a folder kept from an earlier run.
    if (options_.noProvider) {
        fs::remove_all(root / kProviderFolder, ec);
    } else {
        makeFolder(root / kProviderFolder, root);
    }
    if (options_.pro) {
        if (!fs::exists(root / kProLibrary) && !platform::writeFileAtomically((root / kProLibrary).string(), {}, 0644))
            throw std::runtime_error("cannot install the Pro edition");
    } else {
        fs::remove(root / kProLibrary, ec);
    }

    // A wallpaper given now replaces the one the folder has; without one, it stays.
    if (!options_.wallpaperPath.empty()) {
        const std::string& from = options_.wallpaperPath;
        if (!HostFiles::looksLikePNG(from)) throw std::runtime_error("the wallpaper " + from + " is no PNG file");
        makeFolder(root / kWallpaperFolder, root);
        if (!HostFiles::copyRegularFile(from, (root / kWallpaperFile).string()))
            throw std::runtime_error("cannot install the wallpaper " + from);
    }

    // Installing the bundle: its resources are refreshed on every start so that
    // a rebuilt bundle brings its current resources.
    if (!options_.bundleResources.empty() && fs::is_directory(options_.bundleResources)) {
        if (!HostFiles::copyFolder(options_.bundleResources, (root / kBundleFolder).string()))
            throw std::runtime_error("cannot install the bundle's resources");
    }
}

const std::vector<std::string>& SimDevice::appNames() {
    static const std::vector<std::string> names{"Settings", "SpringBoard", "Photos", "Camera", "Notes"};
    return names;
}

platform::AppContext& SimDevice::app(const std::string& name) {
    auto it = apps_.find(name);
    if (it == apps_.end()) throw std::out_of_range("no app named \"" + name + "\" on the device");
    return *it->second;
}

void* SimDevice::settingsBundle(std::string* error) {
    if (!settingsBundle_) {
        // Whatever the bundle registers while it loads belongs to the Settings app.
        platform::AppContext::Scope scope(app("Settings"));
        settingsBundle_ = ::dlopen(CORVANE_BUNDLE_LIBRARY, RTLD_NOW | RTLD_GLOBAL);
        if (!settingsBundle_ && error) {
            const char* reason = ::dlerror();
            *error = reason ? reason : "cannot load " CORVANE_BUNDLE_LIBRARY;
        }
    }
    return settingsBundle_;
}

} // namespace sim
