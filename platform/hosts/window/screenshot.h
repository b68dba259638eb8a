#pragma once

#include <filesystem>
#include <optional>

#include "platform/hosts/common/screen_render.h"

namespace qx {

// Writes image as an 8-bit RGB PNG file. With exclusive, an existing file is never
// replaced (the write then fails). Gives false on any failure, leaving no partial file.
bool writePng(const std::filesystem::path& path, const RgbImage& image, bool exclusive);

// Saves image in folder as qxshot-NNN.png with the first free number from 001 on, never
// replacing a file; gives the path written, or nothing when it could not be written.
std::optional<std::filesystem::path> saveScreenshot(const std::filesystem::path& folder,
                                                    const RgbImage& image);

}  // namespace qx
