#pragma once
// The modal host of the first-run setup form (CorvaneCustomSetupController).

#include "platform/preferences/SetupController.h"

namespace corvane {

class CorvaneSetupController : public platform::SetupController {
public:
    const platform::runtime::Class& objectClass() const override;
    using SetupController::navigationBar;
    // Every press on the bar goes to the base as button 1: the form's own Save
    // and Cancel buttons decide what happens, never the host.
    void navigationBar(platform::NavigationBar& bar, int buttonClicked) override;
};

} // namespace corvane
