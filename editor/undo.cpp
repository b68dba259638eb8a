#include "editor/undo.h"

#include <span>

#include "editor/cursor.h"
#include "editor/editor_session.h"
#include "editor/level_file.h"
#include "editor/level_reader.h"
#include "editor/level_replay.h"
#include "pc/machine.h"

namespace qx {
namespace {

// The top-left pixel of the cell that holds (x, y).
int16_t cellLeft(int16_t x) {
    return static_cast<int16_t>(kPlayfieldLeft + kCellSize * ((x - kPlayfieldLeft) / kCellSize));
}
int16_t cellTop(int16_t y) {
    return static_cast<int16_t>(kCellSize * (y / kCellSize));
}

// The editing screen of the file as it is now, drawn over the background from the file's
// first record, with the cursor taken back where it stood.
void redrawFromFile(EditorSession& session) {
    EditorState& state = session.state;
    Adapter& adapter = session.machine.adapter;
    const int16_t x = state.cursorX;
    const int16_t y = state.cursorY;

    // The file as it is now is read again, record by record, so that no length of level
    // needs more memory.
    adapter.frameBuffer = session.background;
    adapter.touch();
    LevelReplayer replayer(session);
    LevelReader reader([&](const LevelRecord& record) { replayer.replay(record); });
    (void)readLevelFile(session.machine, state.levelFileName, reader);
    session.levelFile.endReplay();

    if (state.editorMode == EditorMode::Edit) {
        moveCursorTo(adapter, state, cellLeft(x), cellTop(y));
    } else {
        moveCursorTo(adapter, state, x, y);
    }
    state.lastKey = kConsumedKey;
}

}  // namespace

std::string undoLastRecord(EditorSession& session) {
    if (!session.levelFile.canTakeBack())
        return {};
    std::string record = session.levelFile.takeBackLastRecord();
    redrawFromFile(session);
    return record;
}

void redoLastRecord(EditorSession& session) {
    if (!session.levelFile.canWriteAgain())
        return;
    session.levelFile.writeAgain();
    redrawFromFile(session);
}

}  // namespace qx
