#include "platform/foundation/SpringBoard.h"

namespace platform {

namespace {
SpringBoard::Restarter& restarter() {
    static SpringBoard::Restarter instance;
    return instance;
}
} // namespace

void SpringBoard::setRestarter(Restarter fn) { restarter() = std::move(fn); }

bool SpringBoard::restart() {
    auto fn = restarter(); // the call may replace the restarter
    if (!fn) return false;
    fn();
    return true;
}

} // namespace platform
