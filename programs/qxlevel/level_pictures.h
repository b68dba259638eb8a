#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "editor/level_reader.h"
#include "hosts/common/screen_render.h"

namespace qx {

// Marks each complete start position of records on a 320x200 picture of the editing screen: a small
// arrow from its pixel in its direction (n up, s down, e right, w left) and the player's
// number behind it, in the player's colour with a black outline.
void markStartPositions(RgbImage& image, std::span<const LevelRecord> records);

// The start positions to mark, taken as a level is read: the one in force for each player,
// its last complete one, as the game and the editor's guides take it. Earlier ones were
// replaced and are not drawn.
class StartMarks {
  public:
    void add(const LevelRecord& record);
    // The positions in force, the earlier one first.
    std::vector<LevelRecord> inOrder() const;

  private:
    std::array<std::optional<LevelRecord>, 2> inForce_;
};

// The picture with every pixel made scale by scale pixels.
RgbImage scaled(const RgbImage& image, int scale);

}  // namespace qx
