#pragma once

#include <filesystem>
#include <optional>

#include "hosts/common/screen_render.h"

namespace qx {

// Decodes an 8-bit RGB PNG file, for tests that compare pictures pixel by pixel.
std::optional<RgbImage> readPng(const std::filesystem::path& path);

}  // namespace qx
