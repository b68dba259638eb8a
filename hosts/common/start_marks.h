#pragma once

#include <vector>

#include "hosts/common/screen_render.h"
#include "pc/program_status.h"

namespace qx {

// A square of screen pixels of a start position's mark: its top-left pixel on the 320x200
// screen, its side (1 or 3) and its colour.
struct MarkSquare {
    int x = 0;
    int y = 0;
    int size = 1;
    Rgb color;
};

// The mark of player 1's or 2's start position: a small arrow from its pixel in its
// direction (n up, s down, e right, w left) and the player's number behind it, in the
// player's colour with a black outline one pixel wide. The squares are painted in order;
// they may reach past the screen's edges.
std::vector<MarkSquare> startMarkSquares(const StartPositionMark& mark, int player);

// The colour of player 1's or 2's marks.
Rgb playerColor(int player);

// Paints the squares onto a 320x200 picture, leaving out what lies outside it.
void paintMarkSquares(RgbImage& image, const std::vector<MarkSquare>& squares);

}  // namespace qx
