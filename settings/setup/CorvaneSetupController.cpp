/*
 * Defines the runtime class for the setup form's host under the platform setup controller's class,
 * and hands every navigation-bar press to the base as button 1.
 */
#include "settings/setup/CorvaneSetupController.h"

namespace corvane {

const platform::runtime::Class& CorvaneSetupController::objectClass() const {
    static platform::runtime::Class& cls =
        platform::runtime::Class::define("CorvaneSetupController", SetupController::registerClass().name());
    return cls;
}

void CorvaneSetupController::navigationBar(platform::NavigationBar& bar, int) { SetupController::navigationBar(bar, 1); }

} // namespace corvane
