/*
 * Keeps the Settings app's root navigation controller and opens the bundle's page from its list.
 * showList builds the root once, under the Settings app's context, with an unnamed group and a
 * link row whose detail class is kEntryClass. start first asks the device for the settings bundle.
 * open brings Settings to the front, checks that the bundle registered the page class, and refuses
 * while anything is pushed or presented. It then selects the row, which must push a second
 * controller.
 */
#include "sim/SettingsHost.h"

#include "platform/preferences/ControllerRegistry.h"
#include "platform/preferences/ListController.h"
#include "platform/uikit/Application.h"
#include "sim/SimDevice.h"

namespace sim {

using namespace platform;

SettingsHost::SettingsHost(SimDevice& device) : device_(device) {}

RootController* SettingsHost::root() const { return root_.get(); }

std::optional<std::string> SettingsHost::start() {
    std::string error;
    if (!device_.settingsBundle(&error)) return "the settings bundle cannot be loaded: " + error;
    showList();
    return std::nullopt;
}

void SettingsHost::showList() {
    // Returns at once when the root exists, so repeated calls keep the first root and its list.
    if (root_) return;
    AppContext::Scope scope(device_.app("Settings"));
    auto list = std::make_shared<ListController>();
    list->navigationItem().title = "Settings";
    root_ = std::make_shared<RootController>(list);
    auto entry = Specifier::make(kEntryLabel, CellType::Link);
    entry->setDetailClass(kEntryClass);
    list->setSpecifiers({Specifier::make("", CellType::Group), entry});
    Application::shared().setRootViewController(root_);
}

std::optional<std::string> SettingsHost::open() {
    if (auto error = start()) return error;
    device_.bringToFront("Settings");
    AppContext::Scope scope(device_.app("Settings"));
    if (!ControllerRegistry::isRegistered(kEntryClass)) return std::string("the bundle registered no page \"") + kEntryClass + "\"";
    if (root_->viewControllers().size() > 1 || root_->presentedViewController())
        return std::string("the ") + kEntryLabel + " entry is already open";
    auto* list = dynamic_cast<ListController*>(root_->topViewController().get());
    auto entry = list ? list->specifierForLabelOrID(kEntryLabel) : nullptr;
    if (!entry) return std::string("the Settings list has no ") + kEntryLabel + " entry";
    list->selectSpecifier(entry);
    if (root_->viewControllers().size() < 2) return std::string("the ") + kEntryLabel + " page could not be made";
    return std::nullopt;
}

} // namespace sim
