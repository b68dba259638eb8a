#pragma once

#include <cstdint>
#include <vector>

#include "pc/adapter.h"

namespace qx {

// An RGB picture, 3 bytes a pixel (red, green, blue), rows from the top.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};

inline constexpr int kTextPixelWidth = 720;   // 80 cells of 9 pixels
inline constexpr int kTextPixelHeight = 400;  // 25 cells of 16 pixels
inline constexpr int kCellWidth = 9;
inline constexpr int kCellHeight = 16;

// Blink phases of the VGA: the cursor toggles every 8 frames, blinking text every 16.
struct BlinkPhase {
    bool cursorOn = true;
    bool textOn = true;
};

// The blink phases of display frame number `frame`.
constexpr BlinkPhase blinkPhaseAt(uint64_t frame) {
    return BlinkPhase{(frame / 8) % 2 == 0, (frame / 16) % 2 == 0};
}

struct Rgb {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The colour a colour register shows.
Rgb registerColor(const Adapter& adapter, uint8_t registerIndex);

// The colour a text attribute colour 0 to 15 shows: through the attribute controller's
// palette, then the colour registers, so fades act on text as they do on a VGA.
Rgb textColor(const Adapter& adapter, uint8_t attributeColor);

// The 9-pixel row `row` of a character cell, bit 8 the leftmost pixel. The ninth column
// repeats the eighth for the line-drawing codes 0xC0 to 0xDF and is background for all
// others, as the VGA draws them.
uint16_t cellGlyphRow(uint8_t code, int row);

// The scan lines (0 to 15 of a cell) on which the text cursor shows, after the VGA BIOS's
// translation of the old 8-line shapes it is given (6 to 7 becomes 13 to 14).
// visible is false when the start line has bit 5 set or the shape is empty.
struct CursorLines {
    bool visible = false;
    int first = 0;
    int last = 0;
};
CursorLines cursorLines(uint8_t cursorStart, uint8_t cursorEnd);

// The screen as a person sees it: mode 0x13 as 320x200, one pixel per pixel; mode 3 as
// 720x400 with the 9x16 font. Colours go through the colour registers (text colours
// through the attribute palette). The cursor is drawn in its cell's foreground colour
// when phase.cursorOn and its shape is visible.
void renderScreen(const Adapter& adapter, BlinkPhase phase, RgbImage& out);

// The size of the picture renderScreen makes for the adapter's mode.
struct ScreenSize {
    int width = 0;
    int height = 0;
};
ScreenSize screenSize(const Adapter& adapter);

// A colour packed as 0xFFRRGGBB, as 32-bit textures hold it.
constexpr uint32_t packArgb(Rgb color) {
    return 0xFF000000u | (uint32_t{color.r} << 16) | (uint32_t{color.g} << 8) | color.b;
}

// The same picture as renderScreen, packed 32 bits a pixel (packArgb) into rows of pitch
// pixels: what a window's texture takes without a conversion.
void renderScreenArgb(const Adapter& adapter, BlinkPhase phase, uint32_t* pixels, int pitch);

}  // namespace qx
