#pragma once

#include <string_view>

namespace qx {

// The sample setup file shipped with the programs (the game's usual settings), built into
// the program so that a folder without a setup file can be given one from any install.
std::string_view sampleSetupFile();

}  // namespace qx
