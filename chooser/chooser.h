#pragma once

#include <optional>
#include <string>

namespace qx {

class Machine;

// The level the person chose: its name for the editor's command line ("CASTLE"), and
// whether its file exists (then it is continued, else started).
struct LevelChoice {
    std::string name;
    bool exists = false;
};

// The level chooser, starting in the machine's current directory: moves between folders
// and ends on a level to continue, or a new name typed. The folder it ends in becomes the
// machine's current directory. Nothing when the person leaves with ESC.
std::optional<LevelChoice> chooseLevel(Machine& machine);

// The setup screen's chooser of folders: ends true on "use this folder", with that folder
// as the machine's current directory, once it holds a setup.qx1 (a folder without one gets
// the offer of the game's usual settings; declined, the folder list is back); false on ESC.
bool chooseSetupFolder(Machine& machine);

// Leaves a chooser that ended on ESC: an empty screen, the cursor back, exit code 0.
[[noreturn]] void leaveChooser(Machine& machine);

}  // namespace qx
