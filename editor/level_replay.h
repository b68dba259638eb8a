#pragma once

#include <span>

#include "editor/level_reader.h"

namespace qx {

struct EditorSession;

// Draws a level onto the editing screen over its background, as the editor drew it while
// the lines were written: the first steps of the editing screen (cursor, status, markers,
// tool bar), then each record through the steps of the keys that wrote it, with the
// cursor taken to each recorded position by arrow presses. Afterwards the cursor stands
// where the last record put it and the tool bar, mode and state are those after the last
// line. Nothing reaches a file: the level file is left replaying, and for a level the
// editor wrote, its replayed() text then equals the file's bytes.
//
// records are those of a reading without problems; the first is the file's "#1", which
// the editing screen's first steps write themselves.
void replayLevel(EditorSession& session, std::span<const LevelRecord> records);

// The same replay one record at a time, as a level file is read: the first steps of the
// editing screen when it is made, then each record given to replay.
class LevelReplayer {
  public:
    explicit LevelReplayer(EditorSession& session);
    void replay(const LevelRecord& record);

  private:
    EditorSession& session_;
    bool first_ = true;
};

}  // namespace qx
