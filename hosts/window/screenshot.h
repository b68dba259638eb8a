#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "hosts/common/screen_render.h"

namespace qx {

// Saves image in folder as qxshot-NNN.png with the first free number from 001 on. A file
// already there is never replaced: the name is taken by creating the file exclusively.
// Gives the path written, or nothing with the reason in error.
std::optional<std::filesystem::path> saveScreenshot(const std::filesystem::path& folder,
                                                    const RgbImage& image, std::string& error);

}  // namespace qx
