#pragma once

#include <cstdint>

#include "graphics/vga.h"
#include "setup/game_settings.h"
#include "setup/screen_colors.h"

namespace qx {

class Machine;

// A key stored as the last key once it has acted: it matches no command, so each key acts
// once.
inline constexpr uint8_t kConsumedKey = 219;

// The whole state of one run of the setup screen.
struct SetupState {
    explicit SetupState(Machine& machine) : machine(machine), vga(machine) {}

    Machine& machine;
    Vga vga;
    ScreenColors colors;
    SetupRecords records;
    // The character last read from the keyboard, shared by every screen: a screen that
    // leaves on a key consumes it first, so it does not act again in the screen below.
    uint8_t lastKey = 0;
    // The selected main menu entry, held as its window row (2, 4, ..., 12).
    int16_t menuSelection = 2;
};

}  // namespace qx
