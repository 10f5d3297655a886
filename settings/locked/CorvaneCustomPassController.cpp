/*
 * Registers CorvaneCustomPassController for the bundle while the library loads, and defines its
 * runtime class once per process on the class name that SetupController::registerClass reports.
 */
#include "settings/locked/CorvaneCustomPassController.h"

#include "settings/root/CorvaneProSettingsAppDelegate.h"

#include "platform/preferences/ControllerRegistry.h"

namespace corvane {

namespace {
const bool kRegistered = [] {
    platform::ControllerRegistry::registerClass<CorvaneCustomPassController>(CorvaneCustomPassController::kClassName,
                                                                             kBundlePath);
    return true;
}();
} // namespace

const platform::runtime::Class& CorvaneCustomPassController::objectClass() const {
    (void)kRegistered;
    static platform::runtime::Class& cls =
        platform::runtime::Class::define(kClassName, SetupController::registerClass().name());
    return cls;
}

void CorvaneCustomPassController::navigationBar(platform::NavigationBar& bar, int) {
    SetupController::navigationBar(bar, 1);
}

} // namespace corvane
