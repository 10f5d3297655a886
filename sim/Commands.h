#pragma once
// The command groups of the driver. Each group lives in its own file and adds
// its commands with Driver::addCommand(); Commands.cpp calls them all.

namespace sim {

class Driver;

void registerAllCommands(Driver& driver);

void registerBasicCommands(Driver& driver);
void registerStoreCommands(Driver& driver);
void registerSettingsCommands(Driver& driver);
void registerAppCommands(Driver& driver);
void registerGridCommands(Driver& driver);
void registerTableCommands(Driver& driver);
void registerGestureCommands(Driver& driver);

// An image picker is presented in the front app, plainly or in a popover.
bool imagePickerShown();

} // namespace sim
