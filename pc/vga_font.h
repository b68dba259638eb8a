#pragma once

#include <cstdint>

namespace qx {

// The VGA text-mode glyphs, 9 columns by 16 rows: bit 8 of a row is its leftmost column.
// For the line-drawing codes 0xC0 to 0xDF the ninth column repeats the eighth, as the
// VGA does. Rasterised at build time from the Px_IBM_VGA9 font of Debian's fonts-pc.
uint16_t textGlyphRow(uint8_t code, int row);

// The 8x8 glyphs the BIOS writes in graphics mode 0x13: bit 7 of a row is its leftmost
// column. Rasterised at build time from the Px_IBM_CGA font of Debian's fonts-pc.
uint8_t graphicsGlyphRow(uint8_t code, int row);

}  // namespace qx
