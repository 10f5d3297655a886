#pragma once

#include "platform/uikit/AlertView.h"

#include <memory>
#include <string>

namespace corvane {

// errorAlert:withTitle: of every page that reports errors: an alert with that
// title and message, no delegate and the single button "Dismiss", shown at once.
std::shared_ptr<platform::AlertView> errorAlert(const std::string& message, const std::string& title);

} // namespace corvane
