#pragma once

#include <array>
#include <span>
#include <vector>

#include "editor/level_reader.h"

namespace qx {

// What a level holds, as qxlevel info tells it.
struct LevelInfo {
    // Bricks placed, by the code of their kind (0 to 27; the 22 codes of brick kinds).
    std::array<int, 28> bricksByCode{};
    int bricks = 0;
    // Bricks of which no pixel shows once every later brick is drawn: placed in a cell
    // again, by an opaque brick or by a set C brick over a set C brick (whose crosses are
    // the same). A set C brick over another brick leaves it showing around its cross.
    int hiddenBricks = 0;
    // Start positions with their places and directions, and those left unfinished (the
    // head line alone), in file order.
    std::vector<LevelRecord> startPositions;
    std::vector<LevelRecord> unfinishedStartPositions;
};

LevelInfo levelInfo(std::span<const LevelRecord> records);

}  // namespace qx
