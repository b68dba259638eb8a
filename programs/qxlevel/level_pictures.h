#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "editor/level_reader.h"
#include "hosts/common/screen_render.h"

namespace qx {

// Marks every complete start position on a 320x200 picture of the editing screen: a small
// arrow from its pixel in its direction (n up, s down, e right, w left) and the player's
// number behind it, in the player's colour with a black outline.
void markStartPositions(RgbImage& image, std::span<const LevelRecord> records);

// The start positions to mark, taken as a level is read. Each mark is drawn whole over
// the ones before it, so of marks alike (player, pixel, direction) only the last one
// counts: they are kept once each, in the order of their last occurrence, and a level of
// any length needs no more than one entry for each mark there can be.
class StartMarks {
  public:
    void add(const LevelRecord& record);
    std::vector<LevelRecord> inOrder() const;

  private:
    // The number of each mark's last occurrence, by player, pixel and direction.
    std::unordered_map<uint32_t, uint64_t> last_;
    uint64_t count_ = 0;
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
