#include "platform/foundation/HomeScreen.h"

namespace platform {

namespace {
HomeScreen::Restarter& restarter() {
    static HomeScreen::Restarter instance;
    return instance;
}
} // namespace

void HomeScreen::setRestarter(Restarter fn) { restarter() = std::move(fn); }

bool HomeScreen::restart() {
    auto fn = restarter(); // the call may replace the restarter
    if (!fn) return false;
    fn();
    return true;
}

} // namespace platform
