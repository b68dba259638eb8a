#pragma once

#include <span>

#include "editor/level_reader.h"
#include "hosts/common/screen_render.h"

namespace qx {

// Marks every complete start position on a 320x200 picture of the editing screen: a small
// arrow from its pixel in its direction (n up, s down, e right, w left) and the player's
// number behind it, in the player's colour with a black outline.
void markStartPositions(RgbImage& image, std::span<const LevelRecord> records);

// The picture with every pixel made scale by scale pixels.
RgbImage scaled(const RgbImage& image, int scale);

}  // namespace qx
