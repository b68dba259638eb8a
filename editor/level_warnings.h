#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <vector>

#include "editor/level_reader.h"
#include "pc/adapter.h"

namespace qx {

// Warnings listed for one file at most, and a last one that says the rest are left out.
inline constexpr size_t kMaxLevelWarnings = 100;

// The cells of the play field's grid: 29 columns of 17 rows.
inline constexpr size_t kGridCells = 29 * 17;

// What the editor lets an author write but an author hardly ever means, found in a level's
// records as its file is read: a start position inside a brick or facing one right in
// front of it, both players on one pixel, a start position left unfinished, a brick placed
// again on a cell. Only the start positions in force (each player's last complete one)
// are looked at: the earlier ones are replaced. Memory does not grow with the level.
class LevelWarnings {
  public:
    void add(const LevelRecord& record);
    // The warnings in line order, once every record has been added.
    std::vector<LevelProblem> result() const;

  private:
    void warn(int64_t line, std::string message);
    bool covered(int x, int y) const;

    std::vector<LevelProblem> warnings_;
    bool kindChosen_ = false;
    // The line of the brick last placed on each cell of the grid; 0 for none.
    std::array<int64_t, kGridCells> cellLine_{};
    // The screen pixels that any brick covers.
    std::bitset<kFrameBufferSize> covered_;
    std::array<std::optional<LevelRecord>, 2> inForce_;
};

}  // namespace qx
