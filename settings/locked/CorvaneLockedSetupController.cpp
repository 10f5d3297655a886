/*
 * Registers CorvaneLockedSetupController for the bundle during static initialisation, and defines
 * its runtime class once per process as a subclass of whatever class
 * SetupController::registerClass returns.
 */
#include "settings/locked/CorvaneLockedSetupController.h"

#include "settings/root/CorvaneProSettingsAppDelegate.h"

#include "platform/preferences/ControllerRegistry.h"

namespace corvane {

namespace {
const bool kRegistered = [] {
    platform::ControllerRegistry::registerClass<CorvaneLockedSetupController>(CorvaneLockedSetupController::kClassName,
                                                                             kBundlePath);
    return true;
}();
} // namespace

const platform::runtime::Class& CorvaneLockedSetupController::objectClass() const {
    (void)kRegistered;
    static platform::runtime::Class& cls =
        platform::runtime::Class::define(kClassName, SetupController::registerClass().name());
    return cls;
}

void CorvaneLockedSetupController::navigationBar(platform::NavigationBar& bar, int) {
    SetupController::navigationBar(bar, 1);
}

} // namespace corvane
