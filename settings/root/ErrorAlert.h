#pragma once

#include "platform/uikit/AlertView.h"

#include <memory>
#include <string>

namespace corvane {

// errorAlert:withTitle: of every page that reports errors: an alert with that
// title and message, no delegate and the single button "Dismiss", shown at once.
std::shared_ptr<platform::AlertView> errorAlert(const std::string& message, const std::string& title);

// What a page shows when the preference file would not take what the owner
// accepted (a damaged file is never overwritten): "Save Error!".
inline constexpr const char* kSaveErrorTitle = "Save Error!";
inline constexpr const char* kSaveErrorMessage = "Your settings could not be saved.";

} // namespace corvane
