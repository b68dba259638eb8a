#pragma once

#include <cstdint>
#include <string_view>

#include "hosts/terminal/terminal_frame.h"

namespace qx {

enum class ColorDepth : uint8_t { TrueColor, Palette256 };

// The colour of the 256-colour palette nearest to an RGB colour, among the fixed colour
// cube and grey ramp (16 to 255); 0 to 15 are left out because themes change them.
uint8_t nearestPalette256(uint8_t red, uint8_t green, uint8_t blue);

// The RGB colour of a fixed entry 16 to 255 of the 256-colour palette.
uint32_t palette256Rgb(uint8_t index);

inline TerminalColor terminalColor(ColorDepth depth, uint8_t red, uint8_t green, uint8_t blue) {
    if (depth == ColorDepth::TrueColor) {
        return (static_cast<uint32_t>(red) << 16) | (static_cast<uint32_t>(green) << 8) | blue;
    }
    return nearestPalette256(red, green, blue);
}

// What the terminal takes: 24-bit colours when COLORTERM says so ("truecolor", "24bit") or
// when its terminfo entry has the RGB or Tc flag or 16 million colours; 256 otherwise.
// Empty strings stand for unset variables.
ColorDepth detectColorDepth(std::string_view colorterm, std::string_view term);

}  // namespace qx
