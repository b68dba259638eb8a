#include "editor/level_replay.h"

#include "editor/cursor.h"
#include "editor/editing_loop.h"
#include "editor/editor_session.h"
#include "editor/key_actions.h"
#include "graphics/pictures.h"
#include "pc/machine.h"

namespace qx {
namespace {

constexpr uint8_t kSetKeys[] = {'A', 'B', 'C'};

// The key that wrote a brick code line. Colour 1 of the current set is its digit: it
// draws what the set's letter would, as the set's pictures already fill the colour slots.
uint8_t keyForBrickCode(BrickKind kind, BrickSet currentSet) {
    if (kind.isBlack()) {
        return '0';
    }
    const auto set = static_cast<BrickSet>(kind.code() / 10);
    if (set != currentSet) {
        return kSetKeys[static_cast<int>(set)];
    }
    return static_cast<uint8_t>('0' + kind.code() % 10);
}

// A colour other than 1 of a set that is not the current one: the editor writes its set's
// line first.
bool choosesWithoutItsSet(BrickKind kind, BrickSet currentSet) {
    return !kind.isBlack() && kind.code() % 10 != 1 &&
           static_cast<BrickSet>(kind.code() / 10) != currentSet;
}

void press(EditorSession& session, uint8_t key) {
    session.state.lastKey = key;
    session.state.lastKeyIsScanCode = false;
    (void)runKey(session, key);
    session.state.lastKey = kConsumedKey;
}

void replayRecord(EditorSession& session, const LevelRecord& record) {
    EditorState& state = session.state;
    Adapter& adapter = session.machine.adapter;
    switch (record.kind) {
        case LevelRecord::Kind::BrickCode:
            if (choosesWithoutItsSet(record.brickKind, state.currentBrickSet)) {
                // A colour of another set chosen in a text editor: the set is shown and made
                // current as its letter would, and only the colour's line is written.
                showBrickSet(session, static_cast<BrickSet>(record.brickKind.code() / 10));
            }
            press(session, keyForBrickCode(record.brickKind, state.currentBrickSet));
            break;
        case LevelRecord::Kind::Brick:
            if (record.faulty) {
                // Off the grid, where no cursor stands: drawn where the game reads it.
                if (state.currentBrickKind) {
                    drawPicture(session.vga, state.currentBrickKind->picture(),
                                static_cast<uint16_t>(record.x), static_cast<uint16_t>(record.y));
                }
                break;
            }
            moveCursorTo(adapter, state, record.x, record.y);
            press(session, ' ');
            break;
        case LevelRecord::Kind::StartMarker:
            press(session, record.player == 1 ? '!' : '"');
            if (record.isCompleteStartMarker()) {
                moveCursorTo(adapter, state, record.x, record.y);
                completeStartPosition(session, record.direction);
                state.lastKey = kConsumedKey;
            }
            break;
    }
}

}  // namespace

LevelReplayer::LevelReplayer(EditorSession& session) : session_(session) {
    // The state the editing screen opens with; drawLevelStart sets the cursor and the set.
    EditorState& state = session.state;
    state.editorMode = EditorMode::Edit;
    state.currentBrickKind = BrickKind::of(BrickSet::A, 1);
    state.noStartPositionYet = true;
    state.placingPlayer = 0;
    state.startPositions = {};
    session.levelFile.startReplay();
    drawLevelStart(session);
}

void LevelReplayer::replay(const LevelRecord& record) {
    // The file's "#1" is the line the editing screen's first steps wrote.
    const bool opening = first_ && record.line == 1 &&
                         record.kind == LevelRecord::Kind::BrickCode &&
                         record.brickKind == BrickKind::of(BrickSet::A, 1);
    first_ = false;
    if (!opening) {
        replayRecord(session_, record);
    }
}

void replayLevel(EditorSession& session, std::span<const LevelRecord> records) {
    LevelReplayer replayer(session);
    for (const LevelRecord& record : records) {
        replayer.replay(record);
    }
}

}  // namespace qx
