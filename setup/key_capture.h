#pragma once

#include <cstdint>

namespace qx {

struct SetupState;
class Machine;

// The key capture screen of player 1 or 2: asks for the eight keys one after the other and
// stores each as it is read. It has no way out before the eighth key.
void capturePlayerKeys(SetupState& state, int player);

}  // namespace qx
