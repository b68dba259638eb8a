#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "hosts/common/pointer_editing.h"
#include "pc/program_status.h"

namespace qx {

// The title a window or a terminal shows for a program's status, in UTF-8: the program and
// its file ("qxeditor - LEVEL1.QX"), and while the editor edits, its cursor, its brick kind
// or the player whose start is being placed, and the start positions set:
//   qxeditor - LEVEL1.QX - 25,20 - brick B3 - start positions: 1
//   qxeditor - LEVEL1.QX - 28,22 - placing player 2 - start positions: 1, 2
//   qxeditor - LEVEL1.QX - 28,22 - placing player 1 - type n, s, e or w - no start position
//   qxeditor - LEVEL1.QX - 15,10 - brick A1 - no start position - undid: brick kind A1
// A warning follows the file's name ("qxsetup - setup.qx1 - CANNOT BE SAVED HERE: ...").
// programName stands in until the program has named itself. The file's name is code page
// 437, as every text of the PC; the title holds no control characters.
std::string statusTitle(const ProgramStatus& status, std::string_view programName);

// The whole title a window or the page shows: statusTitle; then, while a direction letter
// is awaited with CAPS LOCK on, "CAPS LOCK is on" (upper-case letters are ignored there, as
// on DOS); the pointer's place over the play field (pointerTitle); and while helpHinted,
// the help key.
std::string hostTitle(const ProgramStatus& status, std::string_view programName,
                      std::optional<PcPixel> pointer, bool capsLock, bool helpHinted);

}  // namespace qx
