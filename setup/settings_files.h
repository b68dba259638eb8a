#pragma once

#include <string>
#include <vector>

#include "dos/file_set.h"
#include "setup/game_settings.h"

namespace qx {

class Machine;

inline constexpr const char* kSetupFileName = "setup.qx1";
inline constexpr int kSetupFileLineCount = 13;

// The player key file of player 1 or 2: "p1keys.qx1" or "p2keys.qx1".
const char* playerKeyFileName(int player);

// The bytes of the setup file: 13 lines, each a decimal number and CR LF.
std::string setupFileBytes(const GameSettings& settings);
// The bytes of a player key file: eight lines of one key byte and CR LF.
std::string playerKeyFileBytes(const PlayerKeys& keys);

// What "EXIT AND SAVE" writes: the setup file, then the key file of each player whose keys
// were captured in this run.
std::vector<NamedBytes> settingsFileSet(const SetupRecords& records);

// Fills settings from "setup.qx1". A missing or malformed file ends the program with its
// run-time error; a file that ends early leaves the fields not yet read at 0.
void readSetupFile(Machine& machine, GameSettings& settings);

// Creates "setup.qx1" as a copy of the sample setup file; one that appeared meanwhile is
// refused with error 80, never replaced.
void writeSampleSetupFile(Machine& machine);

// The save of "EXIT AND SAVE": settingsFileSet saved as one set, all or nothing; a failure
// ends the program with the run-time error of the file that failed, after the whole set
// is kept in the user's data folder (keepUnsavedFiles).
void saveSettings(Machine& machine, const SetupRecords& records);

}  // namespace qx
