#pragma once

#include <cstdint>
#include <vector>

#include "tools/pictures/indexed_image.h"

namespace qx::pictures {

// A complete 256-colour PCX file (version 5, run-length encoded, one plane of 8 bits):
// Xmin = Ymin = 0, Xmax = width - 1, Ymax = height - 1, resolution 320 by 200, bytes per
// line = width (which must be even), palette type 1, screen size 320 by 200, and the palette
// block at the end. Runs never cross the end of a line; a colour of 192 or more always
// goes into a run.
std::vector<uint8_t> encodePcx(const IndexedImage& image, const Palette8& palette);

}  // namespace qx::pictures
