#pragma once

#include <filesystem>
#include <string>

#include "hosts/common/screen_render.h"

namespace qx {

// The bytes of image as an 8-bit RGB PNG file. The same image always gives the same bytes
// (no time stamp, fixed compression). On failure gives false and a message in error.
bool encodePng(const RgbImage& image, std::string& bytes, std::string& error);

// Writes image as an 8-bit RGB PNG file, as encodePng makes it. On failure gives false and
// a message in error.
bool writePng(const std::filesystem::path& path, const RgbImage& image, std::string& error);

}  // namespace qx
