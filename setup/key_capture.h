#pragma once

#include <cstdint>

namespace qx {

struct SetupState;
class Machine;

// Shows a captured key at the cursor: "ERROR!" for the characters the game cannot use as
// a control key (0, ENTER, ESC, "+", "-"), else the character itself.
void echoCapturedKey(Machine& machine, uint8_t character);

// The key capture screen of player 1 or 2: asks for the eight keys one after the other and
// stores each as it is read. It has no way out before the eighth key.
void capturePlayerKeys(SetupState& state, int player);

}  // namespace qx
