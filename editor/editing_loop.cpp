#include "editor/editing_loop.h"

#include "dos/console.h"
#include "dos/keyboard.h"
#include "dos/program_end.h"
#include "editor/abandoned_copy.h"
#include "editor/cursor.h"
#include "editor/editor_session.h"
#include "editor/editor_status.h"
#include "editor/level_reader.h"
#include "editor/level_replay.h"
#include "editor/start_up.h"
#include "editor/tool_bar.h"
#include "graphics/pcx.h"
#include "graphics/pictures.h"
#include "graphics/vga.h"
#include "pc/machine.h"

namespace qx {
namespace {

constexpr std::string_view kBackgroundPicture = "edback.pcx";
constexpr uint16_t kExitFadeStepMs = 1;

// Polls the keyboard and acts on each key until Q (with a start position) or ESC.
// The host hears of the screen's state at the start and after every key that was read.
LoopOutcome runEditingLoop(EditorSession& session) {
    reportEditing(session);
    for (;;) {
        // The keyboard knows whether a key is an extended key's scan code, also when its 0
        // was read by the help screen's wait.
        session.levelFile.keepDurable();
        const bool read = keyPressed(session.machine);
        if (read) {
            readLastKey(session);
        }
        const LoopOutcome outcome = actOnLastKey(session);
        if (outcome != LoopOutcome::Continue) {
            return outcome;
        }
        if (read) {
            reportEditing(session);
        }
    }
}

[[noreturn]] void refuseChangedLevel(EditorSession& session) {
    const std::string message =
        "ERROR: FILE \"" + session.state.levelFileName + "\" CHANGED WHILE IT WAS READ !";
    writeText(session.machine, message);
    writeLineEnd(session.machine);
    session.machine.host.userMessage(message, /*isError=*/true);
    halt(session.machine, kLevelFileProblemExitCode);
}

// The level is replayed as its file is read a second time, record by record, so that no
// length of file needs more memory; the file must still hold the bytes checked at start.
void replayContinuedLevel(EditorSession& session) {
    LevelReplayer replayer(session);
    LevelReader reader([&](const LevelRecord& record) { replayer.replay(record); });
    const LevelBytes read = readLevelFile(session.machine, session.state.levelFileName, reader);
    if (!problemsStoppingContinuing(reader.problems()).empty() ||
        read != session.state.continued->read) {
        refuseChangedLevel(session);
    }
}

// The lines replayed are appended to only when the file still holds exactly what was
// read: anything else wrote to it meanwhile, and appending would mix its lines with ours.
void appendToContinuedLevel(EditorSession& session) {
    const bool replayWroteIt = session.levelFile.replayedBytes() == session.state.continued->read;
    const int64_t length = session.levelFile.append(session.state.levelFileName,
                                                    session.state.continued->read, replayWroteIt);
    if (length != session.state.continued->read.length) {
        refuseChangedLevel(session);
    }
}

}  // namespace

void openEditingScreen(EditorSession& session) {
    EditorState& state = session.state;
    session.vga.enterGraphicsMode();
    state.currentBrickKind = BrickKind::of(BrickSet::A, 1);
    state.editorMode = EditorMode::Edit;
    // The folder's own background comes first; without one the editor shows its built-in
    // picture. One that is there but cannot be opened ends the program here, before any
    // level file exists.
    showPcxFile(session.machine, session.vga, kBackgroundPicture, builtInBackground());
    session.background = session.vga.frameBuffer();
    if (state.continued) {
        replayContinuedLevel(session);
        appendToContinuedLevel(session);
        return;
    }
    session.levelFile.create(state.levelFileName);
    drawLevelStart(session);
    // The file has its name from its first record on; from then on it is this run's.
    claimLevelFile(session.machine, state, &session.vga);
}

void drawLevelStart(EditorSession& session) {
    EditorState& state = session.state;
    Adapter& adapter = session.machine.adapter;
    state.cursorX = kPlayfieldLeft;
    state.cursorY = kPlayfieldTop;
    drawStatus(session.vga, Picture::StatusEdit);
    session.levelFile.writeBrickCode(BrickKind::of(BrickSet::A, 1));
    drawGridColumnMarker(adapter, state);
    drawGridRowMarker(adapter, state);
    state.currentBrickSet = BrickSet::A;
    drawCurrentBrickSlot(session.vga, Picture::BrickA1);
    drawColorSlots(session.vga, BrickSet::A);
}

void leaveEditor(EditorSession& session, LoopOutcome outcome) {
    reportEditingEnded(session);
    if (outcome == LoopOutcome::Abandon) {
        keepWhatEscThrowsAway(session);
    }
    const std::optional<ContinuedLevel>& continued = session.state.continued;
    if (continued && outcome == LoopOutcome::Abandon) {
        // What this run added goes; the lines that were there before are as they were,
        // even those undo took back.
        session.levelFile.restoreAndClose();
    } else if (outcome == LoopOutcome::Abandon) {
        session.levelFile.deleteAndClose();
    } else {
        session.levelFile.close();
    }
    drawStatus(session.vga, Picture::StatusExit);
    session.vga.fadeOut(kExitFadeStepMs);
    session.vga.enterTextMode();
    halt(session.machine, 0);
}

void runEditor(Machine& machine, const EditorOptions& options) {
    Vga vga(machine);
    EditorSession session(machine, vga);
    session.state.noStartPositionYet = true;
    editorStartUp(machine, vga, session.state, options.continueLevel);
    openEditingScreen(session);
    leaveEditor(session, runEditingLoop(session));
}

}  // namespace qx
