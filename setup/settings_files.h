#pragma once

#include "setup/game_settings.h"

namespace qx {

class Machine;

inline constexpr const char* kSetupFileName = "setup.qx1";
inline constexpr int kSetupFileLineCount = 13;

// Fills settings from "setup.qx1". A missing or malformed file ends the program with its
// run-time error; a file that ends early leaves the fields not yet read at 0.
void readSetupFile(Machine& machine, GameSettings& settings);

// Writes settings to "setup.qx1", 13 lines. The old file is replaced only once the new
// one is complete, so a failed write leaves it as it was.
void writeSetupFile(Machine& machine, const GameSettings& settings);

// Creates "setup.qx1" as a copy of the sample setup file; one that appeared meanwhile is
// refused with error 80, never replaced.
void writeSampleSetupFile(Machine& machine);

// Writes one player's keys to that player's key file, eight lines of one byte each.
void writePlayerKeyFile(Machine& machine, int player, const PlayerKeys& keys);

// The save of "EXIT AND SAVE": the setup file, then the key file of each player whose
// keys were captured in this run.
void saveSettings(Machine& machine, const SetupRecords& records);

}  // namespace qx
