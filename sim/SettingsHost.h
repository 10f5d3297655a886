#pragma once
// The Settings app of the simulated device: it loads the settings bundle the way
// the device's Settings app does (dlopen, with the Settings app's context
// current, so that the bundle's load-time initialiser runs there), keeps the
// Settings app's root navigation controller with its own list, and opens the
// Corvane Lite entry of that list when the owner asks for it.

#include "platform/preferences/RootController.h"

#include <optional>
#include <string>

namespace sim {

class SimDevice;

class SettingsHost {
public:
    // The bundle's root page class, as the entry of the Settings list names it.
    static constexpr const char* kEntryClass = "CorvaneProSettingsAppDelegate";
    // The label of the entry in the Settings app's own list.
    static constexpr const char* kEntryLabel = "Corvane Lite";

    explicit SettingsHost(SimDevice& device);

    // Loads the bundle and sets up the Settings app's root controller, once.
    // An error text when the bundle cannot be loaded.
    std::optional<std::string> start();
    // The Settings app shows its own list with the Corvane Lite entry, as it
    // does from the device's start; the bundle loads only when the entry opens.
    void showList();
    // The owner brings Settings to the front and opens the entry: the root page
    // is created by class name, initialised and pushed. An error text when the
    // entry is already open or cannot be made.
    std::optional<std::string> open();

    // The Settings app's root navigation controller; null before start().
    platform::RootController* root() const;

private:
    SimDevice& device_;
    std::shared_ptr<platform::RootController> root_;
};

} // namespace sim
