#pragma once

namespace qx {

class Machine;

// Before the setup screen starts in the folder chosen: when "EXIT AND SAVE" could not write
// its files there (settingsSaveProblems), says so over the chooser, with where the settings
// will be kept instead. ENTER goes on and gives true, ESC gives false. Shows nothing and
// gives true when the files can be written.
bool warnOfUnsaveableSetupFolder(Machine& machine);

}  // namespace qx
