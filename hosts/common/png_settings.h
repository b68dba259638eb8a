#pragma once

#include <png.h>

#include "hosts/common/png_writer.h"

namespace qx {

// Sets libpng's compression level and row filter as settings ask (both PNG writers').
void applyPngSettings(png_structp png, const PngSettings& settings);

}  // namespace qx
