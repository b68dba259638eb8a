#pragma once

#include <array>
#include <cstdint>

#include "pc/adapter.h"

namespace qx {

// The colour registers the BIOS loads when it sets mode 0x13: the standard VGA default
// 256-colour palette.
const Palette& defaultGraphicsPalette();

// The colour registers the BIOS loads when it sets mode 3: the 64 EGA colours in
// registers 0 to 63, the rest black.
const Palette& defaultTextPalette();

// The attribute controller's default palette: text colour c is shown through colour
// register kAttributePalette[c].
inline constexpr std::array<uint8_t, 16> kAttributePalette = {0,  1,  2,  3,  4,  5,  20, 7,
                                                              56, 57, 58, 59, 60, 61, 62, 63};

// A 6-bit register value as the 8-bit intensity a screen shows.
constexpr uint8_t dacTo8Bit(uint8_t value) {
    return static_cast<uint8_t>((value << 2) | (value >> 4));
}

}  // namespace qx
