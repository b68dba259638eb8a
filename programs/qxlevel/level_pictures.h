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

// The largest --size whose picture is the play field alone: in a file manager's thumbnail
// the frame, the status picture and the tool bar would leave the level itself specks.
inline constexpr int kLargestPlayFieldPicture = 256;

// The play field (290 by 170 pixels of the 320x200 picture, without its marks) made to fit
// in box by box pixels, and then each start position marked at its place in full size, so
// that the arrow and the player's number stay readable however small the picture is.
RgbImage fittedPlayField(const RgbImage& screen, std::span<const LevelRecord> marks, int box);

// The picture with every pixel made scale by scale pixels.
RgbImage scaled(const RgbImage& image, int scale);

}  // namespace qx
