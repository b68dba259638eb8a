#pragma once

#include <span>
#include <string>
#include <vector>

#include "editor/level_reader.h"
#include "hosts/common/screen_render.h"

namespace qx {

// Marks every complete start position on a 320x200 picture of the editing screen: a small
// arrow from its pixel in its direction (n up, s down, e right, w left) and the player's
// number behind it, in the player's colour with a black outline.
void markStartPositions(RgbImage& image, std::span<const LevelRecord> records);

// The picture with every pixel made scale by scale pixels.
RgbImage scaled(const RgbImage& image, int scale);

// A picture with a name.
struct NamedPicture {
    std::string name;  // UTF-8
    RgbImage picture;
};

// The size of the contact sheet of `count` pictures of width by height pixels.
struct SheetSize {
    int width = 0;
    int height = 0;
};
SheetSize contactSheetSize(size_t count, int width, int height);

// The pictures, all of one size, laid out in rows of up to four, each with its name below
// it in the VGA's text font.
RgbImage contactSheet(const std::vector<NamedPicture>& pictures);

}  // namespace qx
