#pragma once

#include <cstdint>
#include <string>

#include "pc/key_queue.h"

namespace qx {

struct EditorSession;

// Undo and redo live on keys the DOS editor ignored, typed as characters: BACKSPACE, and
// Ctrl+Y (character 25), the usual redo key of desktop programs. Extended keys whose scan
// codes have these values (Alt+P gives 0 then 25) do not count.
inline constexpr uint8_t kUndoKey = kKeyBackspace;
inline constexpr uint8_t kRedoKey = 25;

// Takes back the level file's last record (a brick kind, a brick, a start position begun or
// completed): the file is cut back to exactly its bytes before it and the editing screen,
// tool bar, status and mode become those after the records left, drawn by the replay that
// continuing a level uses. The cursor stays where it is (on its cell when the mode becomes
// Edit). The file's first line is never taken back; with nothing to take back nothing
// happens. Gives the record taken back (its lines), empty when none was.
std::string undoLastRecord(EditorSession& session);

// Writes the record undo last took back again and shows the screen after it; nothing when
// a new record was written since, or nothing was taken back.
void redoLastRecord(EditorSession& session);

}  // namespace qx
