#pragma once

#include <string>

#include "chooser/chooser_entries.h"

namespace qx {

class Machine;

// The level chooser's way to the levels ESC threw away (kept in the user's data folder):
// an entry "ABANDONED LEVELS" after a folder's own entries while any is kept.
void addAbandonedLevelsEntry(ChooserFolder& folder);

// The kept levels as the chooser lists them: ".." back to the game folder, then each kept
// level, the newest first, with the time ESC threw it away.
ChooserFolder abandonedLevelsList();

// Puts the kept level of entry back into the machine's current directory under its name,
// never over a file of that name; gives the chooser's message on how it went.
std::string restoreAbandonedEntry(Machine& machine, const ChooserEntry& entry);

}  // namespace qx
