#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "pc/adapter.h"

namespace qx {

class Vga;

// The 29 pictures built into the level editor.
enum class Picture : uint8_t {
    StatusEdit,
    StatusSaving,
    StatusStartPosition,
    StatusSetDirection,
    StatusExit,
    StatusNoStartPos,
    BrickA1,
    BrickA2,
    BrickA3,
    BrickA4,
    BrickA5,
    BrickA6,
    BrickA7,
    BrickB1,
    BrickB2,
    BrickB3,
    BrickB4,
    BrickB5,
    BrickB6,
    BrickB7,
    BrickC1,
    BrickC2,
    BrickC3,
    BrickC4,
    BrickC5,
    BrickC6,
    BrickC7,
    BrickBlack,
    BrickBlank,
};

inline constexpr int kPictureCount = 29;

// The pictures' names in the order of Picture; the picture files in build/assets/pictures/
// carry them (StatusEdit.pcx).
inline constexpr std::array<std::string_view, kPictureCount> kPictureNames = {
    "StatusEdit",
    "StatusSaving",
    "StatusStartPosition",
    "StatusSetDirection",
    "StatusExit",
    "StatusNoStartPos",
    "BrickA1",
    "BrickA2",
    "BrickA3",
    "BrickA4",
    "BrickA5",
    "BrickA6",
    "BrickA7",
    "BrickB1",
    "BrickB2",
    "BrickB3",
    "BrickB4",
    "BrickB5",
    "BrickB6",
    "BrickB7",
    "BrickC1",
    "BrickC2",
    "BrickC3",
    "BrickC4",
    "BrickC5",
    "BrickC6",
    "BrickC7",
    "BrickBlack",
    "BrickBlank",
};

// The picture's complete PCX file, as built into the program.
std::span<const uint8_t> pictureData(Picture picture);

// The complete PCX file of the editor's own background picture, shown when the current
// folder has no edback.pcx.
std::span<const uint8_t> builtInBackground();

// Draws a picture with its top-left pixel at (x, y) of the frame buffer; colour 255 is
// transparent and the colours in force are not changed.
void drawPicture(Vga& vga, Picture picture, uint16_t x, uint16_t y);

// The brick picture of a set (0 for A, 1 for B, 2 for C) and colour 1 to 7.
Picture brickPicture(int set, int color);

}  // namespace qx
