#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

#include "hosts/common/screen_render.h"

namespace qx {

// Writes image as an 8-bit RGB PNG file. The same image always gives the same bytes (no
// time stamp, fixed compression). On failure gives false and a message in error.
bool writePng(const std::filesystem::path& path, const RgbImage& image, std::string& error);

// The same into a file opened for writing; the file stays open, flushed.
bool writePng(std::FILE* file, const RgbImage& image, std::string& error);

}  // namespace qx
