#pragma once

#include <cstdint>
#include <string_view>

namespace qx {

class Machine;

// Text colours of the console.
inline constexpr uint8_t kBlack = 0;
inline constexpr uint8_t kBlue = 1;
inline constexpr uint8_t kGreen = 2;
inline constexpr uint8_t kCyan = 3;
inline constexpr uint8_t kRed = 4;
inline constexpr uint8_t kMagenta = 5;
inline constexpr uint8_t kBrown = 6;
inline constexpr uint8_t kLightGray = 7;
inline constexpr uint8_t kDarkGray = 8;
inline constexpr uint8_t kLightBlue = 9;
inline constexpr uint8_t kLightGreen = 10;
inline constexpr uint8_t kLightCyan = 11;
inline constexpr uint8_t kLightRed = 12;
inline constexpr uint8_t kLightMagenta = 13;
inline constexpr uint8_t kYellow = 14;
inline constexpr uint8_t kWhite = 15;

// The 80x25 text console. Columns and rows are 1-based; gotoXY and the cursor position
// are relative to the current window. Texts are code page 437 bytes. In mode 0x13 the
// same console draws 8x8 glyphs into the frame buffer (40x25 cells), as the BIOS does.
void setWindow(Machine& machine, int x1, int y1, int x2, int y2);
void clearWindow(Machine& machine);
void gotoXY(Machine& machine, int column, int row);
int whereX(const Machine& machine);
int whereY(const Machine& machine);
void setTextColor(Machine& machine, uint8_t color);
void setTextBackground(Machine& machine, uint8_t color);
void writeText(Machine& machine, std::string_view text);
void writeChar(Machine& machine, uint8_t character);
void writeInt(Machine& machine, int32_t value);
void writeLineEnd(Machine& machine);

}  // namespace qx
