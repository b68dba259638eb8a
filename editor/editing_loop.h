#pragma once

#include "editor/key_actions.h"

namespace qx {

class Machine;
struct EditorSession;

// The level editor from start to end: start-up and help screen, the editing screen, the
// editing loop, and the way out. Ends the program with exit code 0 (or earlier with a
// refusal or a run-time error).
[[noreturn]] void runEditor(Machine& machine);

// The editing screen after the start-up: graphics mode, background picture, the level file
// with its first line, the cursor markers and the tool bar.
void openEditingScreen(EditorSession& session);

// Closes the level file, deletes it after ESC, shows the exit status, fades out, returns to
// text mode and ends the program with exit code 0.
[[noreturn]] void leaveEditor(EditorSession& session, LoopOutcome outcome);

}  // namespace qx
