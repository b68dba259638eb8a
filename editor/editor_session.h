#pragma once

#include <array>
#include <cstdint>

#include "editor/editor_state.h"
#include "editor/level_file.h"
#include "pc/adapter.h"

namespace qx {

class Machine;
class Vga;

// One run of the level editor: the machine it runs on, its display module, its state and
// the level file it writes.
struct EditorSession {
    EditorSession(Machine& machine, Vga& vga) : machine(machine), vga(vga), levelFile(machine) {}

    Machine& machine;
    Vga& vga;
    EditorState state;
    LevelFile levelFile;
    // The editing screen's background as it stood before the level was drawn on it, from
    // which undo draws the level again.
    std::array<uint8_t, kFrameBufferSize> background{};
};

}  // namespace qx
