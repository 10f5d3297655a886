#pragma once
// The modal host of the custom passwords page (CorvanePasswordCustom).

#include "platform/preferences/SetupController.h"

namespace corvane {

class CorvaneCustomPassController : public platform::SetupController {
public:
    static constexpr const char* kClassName = "CorvaneCustomPassController";
    const platform::runtime::Class& objectClass() const override;
    using SetupController::navigationBar;
    // Every press on the bar goes to the base as button 1: the page's own "Close"
    // and "Save" decide what happens, never the host.
    void navigationBar(platform::NavigationBar& bar, int buttonClicked) override;
};

} // namespace corvane
