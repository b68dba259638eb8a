#pragma once

namespace qx {

class Machine;

// BIOS cursor shape: start line 0x20 turns the text cursor off; lines 6 to 7 are the
// normal underline cursor of colour text mode.
void hideTextCursor(Machine& machine);
void showTextCursor(Machine& machine);

}  // namespace qx
