#pragma once

namespace qx {

struct EditorSession;

// What the editing loop does after a key has acted.
enum class LoopOutcome {
    Continue,
    Save,     // Q once a start position exists: the level file is kept
    Abandon,  // ESC: the level file is deleted
};

// Acts on state.lastKey as the editing loop does on each pass: the first key of the table
// that matches runs its steps, then lastKey becomes the consumed key unless the loop ends.
// A character that matches no key stays in lastKey and does nothing. SPACE in
// StartPosition mode waits here for the direction letter.
LoopOutcome actOnLastKey(EditorSession& session);

}  // namespace qx
