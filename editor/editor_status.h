#pragma once

namespace qx {

class Machine;
struct EditorSession;
struct EditorState;

// The editor's name, as its host shows it.
inline constexpr const char* kEditorProgramName = "qxeditor";

// Tells the host the level file's name before the editing screen is up (the help screen,
// a refusal).
void reportLevelFile(Machine& machine, const EditorState& state);

// Tells the host what the editing screen shows now: the level file, the cursor, the mode,
// the brick kind and the start positions. The host hears of it only when it changed.
void reportEditing(EditorSession& session);

// Tells the host the editing screen is gone (the way out has begun).
void reportEditingEnded(EditorSession& session);

}  // namespace qx
