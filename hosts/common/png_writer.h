#pragma once

#include <filesystem>
#include <string>

#include "dos/os_save.h"
#include "hosts/common/screen_render.h"

namespace qx {

// The bytes of image as an 8-bit RGB PNG file. The same image always gives the same bytes
// (no time stamp, fixed compression). On failure gives false and a message in error.
bool encodePng(const RgbImage& image, std::string& bytes, std::string& error);

// Saves image as an 8-bit RGB PNG file, as encodePng makes it, through the one save path
// (dos/os_save.h: links, special and read-only files refused, owner and mode kept). On
// failure gives false and the reason in error.
bool writePng(const std::filesystem::path& path, const RgbImage& image, std::string& error,
              os::SaveRules rules = {});

}  // namespace qx
