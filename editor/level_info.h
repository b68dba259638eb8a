#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "editor/level_reader.h"

namespace qx {

// Start positions kept with their places, of each kind (complete, unfinished); the rest
// are counted only, so that a level of any length is described in the same memory.
inline constexpr size_t kListedStartPositions = 1000;

// What a level holds, as qxlevel info tells it.
struct LevelInfo {
    // Bricks placed, by the code of their kind (0 to 27; the 22 codes of brick kinds).
    std::array<int64_t, 28> bricksByCode{};
    int64_t bricks = 0;
    // Bricks of which no pixel shows once every later brick is drawn: placed in a cell
    // again, by an opaque brick or by a set C brick over a set C brick (whose crosses are
    // the same). A set C brick over another brick leaves it showing around its cross.
    int64_t hiddenBricks = 0;
    // Start positions with their places and directions, and those left unfinished (the
    // head line alone), in file order: the first kListedStartPositions of each, and how
    // many there are in all.
    std::vector<LevelRecord> startPositions;
    std::vector<LevelRecord> unfinishedStartPositions;
    // For each of startPositions, the line of the same player's next complete start
    // position, which replaced it; 0 for the one in force.
    std::vector<int64_t> startPositionReplacedBy;
    int64_t startPositionCount = 0;
    int64_t unfinishedStartPositionCount = 0;
};

// Takes a level's records one by one, as its file is read.
class LevelInfoCounter {
  public:
    LevelInfoCounter();
    ~LevelInfoCounter();
    LevelInfoCounter(const LevelInfoCounter&) = delete;
    LevelInfoCounter& operator=(const LevelInfoCounter&) = delete;
    void add(const LevelRecord& record);
    LevelInfo result() const;

  private:
    LevelInfo info_;
    std::optional<BrickKind> kind_;
    // The index in startPositions of each player's last complete start position listed.
    std::array<std::optional<size_t>, 2> lastListed_;
    // For every pixel of the screen, the brick drawn there last (its number from 1), and
    // the pixels any brick has drawn.
    std::unique_ptr<int64_t[]> owner_;
    std::vector<uint32_t> drawn_;
};

LevelInfo levelInfo(std::span<const LevelRecord> records);

}  // namespace qx
