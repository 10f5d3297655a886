#pragma once
// SpringBoard, the home screen, as other apps may ask for it: restarting it
// ("killall SpringBoard", a respring) is how a change that the home screen reads
// only at its start takes effect. No
// process of the machine is signalled and no shell is run: the device that hosts
// the home screen says how it restarts, and nothing happens while none does.

#include <functional>

namespace platform {

class SpringBoard {
public:
    using Restarter = std::function<void()>;

    // The device's way of restarting its home screen; an empty one removes it.
    static void setRestarter(Restarter restarter);
    // Asks the home screen to restart. False when the device offers no way.
    static bool restart();
};

} // namespace platform
