#pragma once

#include <cstdint>
#include <optional>

#include "editor/brick_kind.h"

namespace qx {

struct EditorSession;

// What the editing loop does after a key has acted.
enum class LoopOutcome {
    Continue,
    Save,     // Q once a start position exists: the level file is kept
    Abandon,  // ESC: the level file is deleted
};

// lastKey := readKey, remembering whether it is an extended key's scan code.
void readLastKey(EditorSession& session);

// Acts on state.lastKey as the editing loop does on each pass: the first key of the table
// that matches runs its steps, then lastKey becomes the consumed key unless the loop ends.
// A character that matches no key stays in lastKey and does nothing. SPACE in
// StartPosition mode waits here for the direction letter.
LoopOutcome actOnLastKey(EditorSession& session);

// The steps of one key of the editing loop, as the loop runs them when it has read that
// character; nothing for a character of no key. SPACE in StartPosition mode waits for the
// direction letter here.
std::optional<LoopOutcome> runKey(EditorSession& session, uint8_t key);

// What choosing a brick set shows and makes current (the tool bar of its colours, colour 1
// as the current kind, back to Edit mode on the grid), without its line in the level file.
void showBrickSet(EditorSession& session, BrickSet set);

// SPACE in StartPosition mode once its direction letter (n, s, e or w) has been typed:
// the status, the rest of the start position's record, the cursor back on the grid.
void completeStartPosition(EditorSession& session, uint8_t direction);

}  // namespace qx
