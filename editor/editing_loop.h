#pragma once

#include "editor/key_actions.h"

namespace qx {

class Machine;
struct EditorSession;

// How the editor is started: on a new level (as the DOS editor always was), or on an
// existing level whose file it goes on writing (qxeditor --continue).
struct EditorOptions {
    bool continueLevel = false;
};

// The level editor from start to end: start-up and help screen, the editing screen, the
// editing loop, and the way out. Ends the program with exit code 0 (or earlier with a
// refusal or a run-time error).
[[noreturn]] void runEditor(Machine& machine, const EditorOptions& options = {});

// The editing screen after the start-up: graphics mode, background picture, the level file
// with its first line, the cursor markers and the tool bar. A level being continued
// (state.continued) is replayed instead of created, then its file opened for appending.
void openEditingScreen(EditorSession& session);

// The editing screen's steps after the background and the level file's creation: the
// cursor at the top-left cell, StatusEdit, the first line "#1", the markers and the tool
// bar of set A.
void drawLevelStart(EditorSession& session);

// Closes the level file, deletes it after ESC, shows the exit status, fades out, returns to
// text mode and ends the program with exit code 0.
[[noreturn]] void leaveEditor(EditorSession& session, LoopOutcome outcome);

}  // namespace qx
