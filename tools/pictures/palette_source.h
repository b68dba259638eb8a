#pragma once

#include <filesystem>

#include "tools/pictures/indexed_image.h"

namespace qx::pictures {

// Reads the shared palette: lines "NUMBER RED GREEN BLUE" in 8-bit values, numbers rising.
// Each value is 0 or a 6-bit intensity v written as 4v + 3, so that the loader's shift by
// 2 gives v back exactly. Colours between two listed numbers are interpolated in 6-bit
// steps; every number from 0 to 255 must lie between two listed ones or be listed.
Palette8 readPalette(const std::filesystem::path& path);

// An 8-bit palette value for a 6-bit intensity.
constexpr uint8_t paletteByte(int intensity) {
    return static_cast<uint8_t>(intensity == 0 ? 0 : intensity * 4 + 3);
}

}  // namespace qx::pictures
