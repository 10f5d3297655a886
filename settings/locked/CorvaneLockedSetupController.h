#pragma once
// The modal host of the locked-applications list (CorvaneCustomLockedSetupController).

#include "platform/preferences/SetupController.h"

namespace corvane {

class CorvaneLockedSetupController : public platform::SetupController {
public:
    static constexpr const char* kClassName = "CorvaneLockedSetupController";
    const platform::runtime::Class& objectClass() const override;
    using SetupController::navigationBar;
    // Every press on the bar goes to the base as button 1: the list's own "Done"
    // decides what happens, never the host.
    void navigationBar(platform::NavigationBar& bar, int buttonClicked) override;
};

} // namespace corvane
