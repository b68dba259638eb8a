#pragma once

#include <cstdint>
#include <vector>

#include "platform/adapter.h"

namespace qx {

// An RGB picture, 3 bytes a pixel, rows from the top.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};

inline constexpr int kTextPixelWidth = 720;  // 80 cells of 9 pixels
inline constexpr int kTextPixelHeight = 400;  // 25 cells of 16 pixels
inline constexpr int kCellWidth = 9;
inline constexpr int kCellHeight = 16;

// Blink phases of the VGA: the cursor toggles every 8 frames, blinking text every 16.
struct BlinkPhase {
    bool cursorOn = true;
    bool textOn = true;
};

// The screen as a person sees it: mode 0x13 as 320x200, one pixel per pixel; mode 3 as
// 720x400 with the 9x16 font. Colours go through the colour registers (text colours
// through the attribute palette). The cursor is drawn when phase.cursorOn and its shape
// is visible.
void renderScreen(const Adapter& adapter, BlinkPhase phase, RgbImage& out);

// The RGB colour of a text attribute colour 0 to 15 or of a colour register.
struct Rgb {
    uint8_t r, g, b;
};
Rgb registerColor(const Adapter& adapter, uint8_t registerIndex);
Rgb textColor(const Adapter& adapter, uint8_t attributeColor);

}  // namespace qx
