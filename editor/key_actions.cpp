#include "editor/key_actions.h"

#include <cstdint>
#include <optional>

#include "dos/keyboard.h"
#include "editor/cursor.h"
#include "editor/editor_session.h"
#include "editor/editor_status.h"
#include "editor/record_names.h"
#include "editor/tool_bar.h"
#include "editor/undo.h"
#include "graphics/vga.h"
#include "pc/clock.h"
#include "pc/key_queue.h"
#include "pc/machine.h"

namespace qx {
namespace {

constexpr unsigned kNoStartPositionPauseMs = 1500;
constexpr unsigned kSavingPauseMs = 700;

// The arrows arrive as their scan codes, which are these capital letters.
constexpr uint8_t kKeyUp = kScanUp;        // "H"
constexpr uint8_t kKeyLeft = kScanLeft;    // "K"
constexpr uint8_t kKeyDown = kScanDown;    // "P"
constexpr uint8_t kKeyRight = kScanRight;  // "M"

// Lower case only, unlike the letter keys of runKey: a capital N does not end the wait for a
// direction.
bool isDirectionLetter(uint8_t key) {
    return key == 'n' || key == 's' || key == 'e' || key == 'w';
}

// Selecting a brick kind ends StartPosition mode back on the grid.
void returnToGrid(EditorSession& session) {
    EditorState& state = session.state;
    Adapter& adapter = session.machine.adapter;
    // Tested before the mode is overwritten below. The snap precedes the marker calls, which take
    // the same state.
    if (state.editorMode == EditorMode::StartPosition) {
        snapCursorToGrid(adapter, state);
    }
    state.editorMode = EditorMode::Edit;
    drawGridRowMarker(adapter, state);
    drawGridColumnMarker(adapter, state);
}

void chooseBlackBrick(EditorSession& session) {
    drawStatus(session.vga, Picture::StatusEdit);
    // A record is added even when black is already the chosen kind. currentBrickSet stays as it
    // is, so after 0 the keys 1 to 7 still choose from the set picked before.
    session.levelFile.writeBrickCode(BrickKind::black());
    session.state.currentBrickKind = BrickKind::black();
    returnToGrid(session);
    drawCurrentBrickSlot(session.vga, Picture::BrickBlank);
}

}  // namespace

void showBrickSet(EditorSession& session, BrickSet set) {
    EditorState& state = session.state;
    const BrickKind firstColor = BrickKind::of(set, 1);
    drawStatus(session.vga, Picture::StatusEdit);
    state.currentBrickSet = set;
    if (set == BrickSet::C) {
        // Set C's bricks are transparent around their cross: clear what the slots showed.
        drawCurrentBrickSlot(session.vga, Picture::BrickBlank);
        fillColorSlots(session.vga, Picture::BrickBlank);
    }
    drawCurrentBrickSlot(session.vga, firstColor.picture());
    drawColorSlots(session.vga, set);
    state.currentBrickKind = firstColor;
    if (state.editorMode == EditorMode::StartPosition) {
        Adapter& adapter = session.machine.adapter;
        snapCursorToGrid(adapter, state);
        drawGridRowMarker(adapter, state);
        drawGridColumnMarker(adapter, state);
        state.editorMode = EditorMode::Edit;
    }
}

namespace {

void chooseBrickSet(EditorSession& session, BrickSet set) {
    drawStatus(session.vga, Picture::StatusEdit);
    session.levelFile.writeBrickCode(BrickKind::of(set, 1));
    showBrickSet(session, set);
}

void chooseBrickColor(EditorSession& session, int color) {
    // With set C chosen, key 4 gives the kind with code 24, written as "#24".
    const BrickKind kind = BrickKind::of(session.state.currentBrickSet, color);
    drawStatus(session.vga, Picture::StatusEdit);
    session.levelFile.writeBrickCode(kind);
    session.state.currentBrickKind = kind;
    drawCurrentBrickSlot(session.vga, kind.picture());
    returnToGrid(session);
}

void beginStartPosition(EditorSession& session, int player) {
    EditorState& state = session.state;
    Adapter& adapter = session.machine.adapter;
    drawStatus(session.vga, Picture::StatusStartPosition);
    // The head goes to the file before any position is known. If a brick kind is chosen instead of
    // SPACE, the head stays there alone and the level reader counts it as unfinished.
    session.levelFile.writeStartMarkerHead(player);
    eraseGridColumnMarker(adapter, state);
    eraseGridRowMarker(adapter, state);
    drawFineColumnMarker(adapter, state);
    drawFineRowMarker(adapter, state);
    state.editorMode = EditorMode::StartPosition;
    // With no kind chosen, SPACE places nothing after the start position is recorded until a brick
    // key is typed. The level reader follows the same rule when it meets a head.
    state.currentBrickKind.reset();
    state.placingPlayer = static_cast<uint8_t>(player);
}

// The start position's record and the way back to Edit mode, once the direction is known.
void recordStartPosition(EditorSession& session, uint8_t direction) {
    EditorState& state = session.state;
    Machine& machine = session.machine;
    // Must come before the snap below: a start position is recorded at the exact pixel, which need
    // not lie on the grid.
    session.levelFile.writeStartPosition(state.cursorX, state.cursorY, direction);
    state.noStartPositionYet = false;
    // Player 1 goes to index 0 and player 2 to index 1; the test keeps the index within those two.
    if (state.placingPlayer == 1 || state.placingPlayer == 2) {
        state.startPositions[state.placingPlayer - 1] =
            StartPositionMark{true, state.cursorX, state.cursorY, static_cast<char>(direction)};
    }
    snapCursorToGrid(machine.adapter, state);
    drawGridRowMarker(machine.adapter, state);
    drawGridColumnMarker(machine.adapter, state);
    drawCurrentBrickSlot(session.vga, Picture::BrickBlank);
    drawStatus(session.vga, Picture::StatusEdit);
    state.editorMode = EditorMode::Edit;
}

// Only n, s, e and w end the wait: every other key is read and ignored, so the start
// position cannot be left unfinished from here.
void waitForDirectionAndRecord(EditorSession& session) {
    EditorState& state = session.state;
    Machine& machine = session.machine;
    drawStatus(session.vga, Picture::StatusSetDirection);
    state.awaitingDirection = true;
    reportEditing(session);
    while (!isDirectionLetter(state.lastKey)) {
        if (keyPressed(machine)) {
            readLastKey(session);
        }
    }
    state.awaitingDirection = false;
    recordStartPosition(session, state.lastKey);
}

void placeAtCursor(EditorSession& session) {
    EditorState& state = session.state;
    if (state.editorMode == EditorMode::StartPosition) {
        waitForDirectionAndRecord(session);
        return;
    }
    if (!state.currentBrickKind) {
        return;
    }
    drawPicture(session.vga, state.currentBrickKind->picture(),
                static_cast<uint16_t>(state.cursorX), static_cast<uint16_t>(state.cursorY));
    // The record holds X and Y alone; the brick's kind is that of the last "#" line before it.
    session.levelFile.writeBrickPosition(state.cursorX, state.cursorY);
}

// Q is refused until a start position exists; keys typed during the pauses stay queued.
LoopOutcome requestSave(EditorSession& session) {
    Machine& machine = session.machine;
    if (session.state.noStartPositionYet) {
        drawStatus(session.vga, Picture::StatusNoStartPos);
        delayMs(machine, kNoStartPositionPauseMs);
        drawStatus(session.vga, session.state.editorMode == EditorMode::StartPosition
                                    ? Picture::StatusStartPosition
                                    : Picture::StatusEdit);
        return LoopOutcome::Continue;
    }
    drawStatus(session.vga, Picture::StatusSaving);
    delayMs(machine, kSavingPauseMs);
    return LoopOutcome::Save;
}

}  // namespace

void readLastKey(EditorSession& session) {
    session.state.lastUndone.clear();
    session.state.lastKey = readKey(session.machine);
    session.state.lastKeyIsScanCode = lastKeyWasScanCode(session.machine);
}

// Ends a start position as waitForDirectionAndRecord does, but without waiting. The direction is
// written as given, so the caller must pass n, s, e or w.
void completeStartPosition(EditorSession& session, uint8_t direction) {
    drawStatus(session.vga, Picture::StatusSetDirection);
    recordStartPosition(session, direction);
}

std::optional<LoopOutcome> runKey(EditorSession& session, uint8_t key) {
    Adapter& adapter = session.machine.adapter;
    EditorState& state = session.state;
    if (key == '0') {
        chooseBlackBrick(session);
    } else if (key == 'a' || key == 'A') {
        chooseBrickSet(session, BrickSet::A);
    } else if (key == 'b' || key == 'B') {
        chooseBrickSet(session, BrickSet::B);
    } else if (key == 'c' || key == 'C') {
        chooseBrickSet(session, BrickSet::C);
    } else if (key >= '1' && key <= '7') {
        chooseBrickColor(session, key - '0');
    } else if (key == '!') {
        beginStartPosition(session, 1);
    } else if (key == '"' || (key == '@' && !state.lastKeyIsScanCode)) {
        // SHIFT+2 is "\"" on the keyboards the editor was made on and "@" on a US keyboard.
        // The DOS editor ignored a typed "@", so taking it changes no level's meaning. F6
        // arrives as 0 then 64, the code of "@", and the DOS editor ignored it too: only a
        // typed "@" starts player two's position.
        beginStartPosition(session, 2);
    } else if (key == kKeyUp) {
        moveCursorUp(adapter, state);
    } else if (key == kKeyLeft) {
        moveCursorLeft(adapter, state);
    } else if (key == kKeyDown) {
        moveCursorDown(adapter, state);
    } else if (key == kKeyRight) {
        moveCursorRight(adapter, state);
    } else if (key == ' ') {
        placeAtCursor(session);
    } else if (key == 'q' || key == 'Q') {
        return requestSave(session);
    } else if (key == kKeyEscape) {
        return LoopOutcome::Abandon;
    } else if (key == kUndoKey && !state.lastKeyIsScanCode) {
        // The title tells what was taken back: an undo of a repeated choice shows too. A
        // start position taken back leaves its head line, and the editor placing that
        // player's start again.
        const std::string record = undoLastRecord(session);
        state.lastUndone = takenBackRecordName(record, state.placingPlayer);
    } else if (key == kRedoKey && !state.lastKeyIsScanCode) {
        redoLastRecord(session);
    } else {
        return std::nullopt;
    }
    return LoopOutcome::Continue;
}

LoopOutcome actOnLastKey(EditorSession& session) {
    const std::optional<LoopOutcome> outcome = runKey(session, session.state.lastKey);
    if (!outcome) {
        return LoopOutcome::Continue;
    }
    if (*outcome == LoopOutcome::Continue) {
        // Without this the next pass would run the same step again before a new key is read: one
        // SPACE would write its brick twice. On Save and Abandon lastKey keeps the key that ended
        // the loop.
        session.state.lastKey = kConsumedKey;
    }
    return *outcome;
}

}  // namespace qx
