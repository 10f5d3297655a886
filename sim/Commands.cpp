#include "sim/Commands.h"

namespace sim {

// Groups register in this order, which is also the order "help" lists them in.
void registerAllCommands(Driver& driver) {
    registerBasicCommands(driver);
    registerStoreCommands(driver);
    registerSettingsCommands(driver);
    registerAppCommands(driver);
    registerGridCommands(driver);
    registerTableCommands(driver);
    registerGestureCommands(driver);
}

} // namespace sim
