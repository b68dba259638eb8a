#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "editor/brick_kind.h"

namespace qx {

// The longest level file read. A level with a brick in every cell takes 4 KB; a file a
// thousand times larger is no level the editor wrote by hand. Callers read at most one byte
// more, so that a longer file is reported as too long rather than read whole.
inline constexpr size_t kMaxLevelFileSize = 4 * 1024 * 1024;

// Problems listed for one file at most; the reading stops at the next one.
inline constexpr size_t kMaxLevelProblems = 100;

// One record of a level file: a brick kind chosen, a brick placed, or a start position,
// with the number of its first line (from 1).
struct LevelRecord {
    enum class Kind : uint8_t { BrickCode, Brick, StartMarker };

    Kind kind = Kind::BrickCode;
    int line = 0;
    // BrickCode: the kind chosen.
    BrickKind brickKind = BrickKind::black();
    // Brick: its top-left pixel. StartMarker: its pixel, once complete.
    int16_t x = 0;
    int16_t y = 0;
    // StartMarker: player 1 or 2, and the direction letter n, s, e or w; 0 while the
    // position was left unfinished (the head line alone).
    uint8_t player = 0;
    uint8_t direction = 0;

    bool isCompleteStartMarker() const { return kind == Kind::StartMarker && direction != 0; }
};

struct LevelProblem {
    int line = 0;
    std::string message;
};

// What a level file holds: its records, in file order, and every problem that makes it a
// file the editor could not have written, in line order. A file the editor wrote has no
// problems; then replaying the records writes exactly the file's bytes again.
struct LevelReading {
    std::vector<LevelRecord> records;
    std::vector<LevelProblem> problems;
    // Lines ended by a line end, and the text after the last one, if any.
    int lineCount = 0;

    bool hasStartPosition() const;
};

// Reads the bytes of a level file. Never reads outside bytes and keeps at most one record
// per line of a file of kMaxLevelFileSize and kMaxLevelProblems problems, whatever bytes
// holds; a longer input is one problem and no records.
LevelReading readLevel(std::span<const uint8_t> bytes);

// The problems of a level for the game: those of the reading, and a level without any
// complete start position, which the editor does not let anyone keep.
std::vector<LevelProblem> checkLevel(const LevelReading& reading);

}  // namespace qx
