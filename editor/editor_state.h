#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dos/os/os_edit_lock.h"
#include "editor/brick_kind.h"
#include "editor/level_file.h"
#include "pc/program_status.h"

namespace qx {

// Stored as the last key once that key has acted, so that each key acts only once although
// the loop tests the last key on every pass. It matches no key of the editor.
inline constexpr uint8_t kConsumedKey = 219;

// Edit moves by whole cells and places bricks; StartPosition moves by pixels and sets a
// player's start.
enum class EditorMode : uint8_t { Edit = 0, StartPosition = 1 };

// The playfield and its 10x10 grid, in screen pixels. In Edit mode the cursor is the
// top-left pixel of a cell; in StartPosition mode any pixel of the playfield.
inline constexpr int16_t kPlayfieldLeft = 15;
inline constexpr int16_t kPlayfieldTop = 10;
inline constexpr int16_t kPlayfieldRight = 304;
inline constexpr int16_t kPlayfieldBottom = 179;
inline constexpr int16_t kCellSize = 10;
inline constexpr int16_t kLastCellLeft = 295;
inline constexpr int16_t kLastCellTop = 170;

// What the file of a level being continued held when the editor read and checked it; it is
// read again to be replayed, and appended to only when it still holds the same bytes.
struct ContinuedLevel {
    LevelBytes read;
};

// Everything the level editor keeps for one run.
struct EditorState {
    // The level file in the current directory, e.g. LEVEL1.QX.
    std::string levelFileName;

    int16_t cursorX = kPlayfieldLeft;
    int16_t cursorY = kPlayfieldTop;
    EditorMode editorMode = EditorMode::Edit;
    BrickSet currentBrickSet = BrickSet::A;
    // What SPACE places in Edit mode; none after a start position until a kind is chosen.
    std::optional<BrickKind> currentBrickKind = BrickKind::of(BrickSet::A, 1);
    // True until the first start position of either player is complete; Q keeps the file
    // only after that.
    bool noStartPositionYet = true;
    // The character last read; 0 at first, which matches no key.
    uint8_t lastKey = 0;
    // lastKey is the scan code of an extended key (it came right after a 0), not a
    // character typed: the keys the DOS editor ignored act only as characters.
    bool lastKeyIsScanCode = false;
    // The record the last key (BACKSPACE) took back, in words; empty after any other key.
    std::string lastUndone;
    // SPACE in StartPosition mode waits for the direction letter.
    bool awaitingDirection = false;
    // The player (1 or 2) whose start position StartPosition mode sets.
    uint8_t placingPlayer = 0;
    // The last complete start position of each player in the level file.
    std::array<StartPositionMark, 2> startPositions{};
    // Set for a level being continued (qxeditor --continue): its lines are replayed and
    // new ones appended after them. Nothing for a new level.
    std::optional<ContinuedLevel> continued;
    // This run's claim on the level file, held from the moment the file exists until the
    // program ends, so that no second editor opens the level meanwhile.
    os::EditLock editLock;
};

}  // namespace qx
