#pragma once
// Driver script lines that several flows start from.

namespace corvane::testing {

// The home page's page: and row: lines as `screen` prints them: its title, then
// every row in order, the switches as they stand after the first setup.
#define CORVANE_HOME_PAGE_SCREEN \
    "page: Corvane Lite\n" \
    "row: Enable Corvane [on]\n" \
    "row: Ask for Password [on]\n" \
    "row: Enable on Phone [off]\n" \
    "row: Lock Icons [off]\n" \
    "row: Lock Deletion [off]\n" \
    "row: Fast Lock [on]\n" \
    "row: All Applications\n" \
    "row: All Locked Applications\n" \
    "row: Custom Passwords\n" \
    "row: Hide Applications\n" \
    "row: Launch Hidden Apps\n" \
    "row: Lock All\n" \
    "row: Unlock All\n" \
    "row: Other Settings\n" \
    "row: Numeric Password [on]\n" \
    "row: Change Password\n" \
    "row: Change Safety Word\n" \
    "row: Show Password\n"

// A first opening: the provider's stages, then setup with safety word "blue"
// and password "1234", and the home page's notice dismissed.
inline constexpr const char* kFirstSetupScript = R"(
open
wait 2
tap "Setup"
wait 0.5
fill 1 "blue"
fill 2 "1234"
fill 3 "1234"
tap "Save"
wait 0.1
press "Dismiss"
)";

} // namespace corvane::testing
