#pragma once

#include "hosts/common/screen_render.h"

namespace qx {

// The largest size render --size takes.
inline constexpr int kLargestFitSize = 4096;

// The size of a width by height picture made to fit in a box of `box` by `box` pixels, its
// shape kept: the longer side becomes box, the other in proportion (at least 1).
struct FitSize {
    int width = 0;
    int height = 0;
};
FitSize fitSize(int width, int height, int box);

// The picture resized to fitSize(..., box): each new pixel is the average of the old
// pixels it covers, weighted by how much of each it covers, so that a small picture keeps
// the look of the whole level and a large one keeps sharp edges between whole pixels.
RgbImage fitted(const RgbImage& image, int box);

}  // namespace qx
