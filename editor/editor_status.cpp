/*
 * Builds a new ProgramStatus from the editor's state for each report and hands it to the machine,
 * with the names alone or with the whole editing screen.
 */
#include "editor/editor_status.h"

#include "editor/editor_session.h"
#include "pc/machine.h"
#include "pc/program_status.h"

namespace qx {
namespace {

ProgramStatus fileStatus(const EditorState& state) {
    ProgramStatus status;
    status.programName = kEditorProgramName;
    status.fileName = state.levelFileName;
    return status;
}

}  // namespace

void reportLevelFile(Machine& machine, const EditorState& state) {
    machine.reportStatus(fileStatus(state));
}

void reportEditing(EditorSession& session) {
    const EditorState& state = session.state;
    ProgramStatus status = fileStatus(state);
    status.isEditing = true;
    status.cursorX = state.cursorX;
    status.cursorY = state.cursorY;
    status.inStartPositionMode = state.editorMode == EditorMode::StartPosition;
    // state.placingPlayer keeps its number after a start position is recorded, so it counts only
    // in StartPosition mode.
    status.placingPlayer = status.inStartPositionMode ? state.placingPlayer : 0;
    // -1 means no kind is chosen, as after "!"; 0 would not do, being the black brick's code.
    status.brickKindCode = state.currentBrickKind ? state.currentBrickKind->code() : -1;
    status.startPositions = state.startPositions;
    status.awaitingDirection = state.awaitingDirection;
    status.undone = state.lastUndone;
    session.machine.reportStatus(status);
}

void reportEditingEnded(EditorSession& session) {
    // The status is built anew, so nothing from the last editing report carries over.
    reportLevelFile(session.machine, session.state);
}

}  // namespace qx
