#pragma once

namespace qx {

struct EditorSession;

// Called at ESC, before the level file is deleted (a new level) or given back its old bytes
// (a continued one): keeps what ESC throws away, the level as the run leaves it, among the
// abandoned levels of the user's data folder, unless the run added nothing. A copy that
// cannot be kept never stops ESC: it is told on stderr.
void keepWhatEscThrowsAway(EditorSession& session);

}  // namespace qx
