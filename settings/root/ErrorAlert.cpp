/*
 * Builds an alert with no delegate and one "Dismiss" button, shows it at once, and returns it so
 * that the caller can close it later.
 */
#include "settings/root/ErrorAlert.h"

namespace corvane {

std::shared_ptr<platform::AlertView> errorAlert(const std::string& message, const std::string& title) {
    auto alert = std::make_shared<platform::AlertView>(title, message, std::weak_ptr<platform::AlertViewDelegate>(), "Dismiss");
    alert->show();
    return alert;
}

} // namespace corvane
