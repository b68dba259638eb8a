#pragma once

#include <string>
#include <vector>

namespace qx {

class Machine;

// What stops "EXIT AND SAVE" from writing its files in the current directory, found
// without writing anything: one line a file that could not be written ("setup.qx1: is
// read-only"), for the setup file and both key files (either may be captured); empty when
// nothing does.
std::vector<std::string> settingsSaveProblems(const Machine& machine);

// The short form for a title: "CANNOT BE SAVED HERE: setup.qx1: is read-only".
std::string settingsSaveWarning(const std::vector<std::string>& problems);

// Tells the person, as the setup screen starts, what "EXIT AND SAVE" cannot write and
// where the settings will be kept instead (the host's start warning: stderr).
void warnOfUnsaveableSettings(Machine& machine, const std::vector<std::string>& problems);

}  // namespace qx
