#pragma once

#include <filesystem>
#include <string>

#include "dos/os/os_save.h"
#include "hosts/common/screen_render.h"

namespace qx {

// How hard zlib works, and which row filter libpng puts before it. The pictures of these
// programs are large areas of few colours over a dithered background picture, where every
// filter only adds noise: unfiltered rows at zlib's default level make a level's picture
// 24% smaller than libpng's adaptive filters do at level 9, in a twelfth of the time
// (bench_png measures every level and filter).
enum class PngFilter { Adaptive, None, Sub, Up, Average, Paeth };
struct PngSettings {
    int compressionLevel = -1;  // zlib's levels 0 to 9, or -1 for zlib's default (6)
    PngFilter filter = PngFilter::None;
};

// The bytes of image as an 8-bit RGB PNG file. The same image always gives the same bytes
// (no time stamp, fixed compression). On failure gives false and a message in error.
bool encodePng(const RgbImage& image, std::string& bytes, std::string& error,
               const PngSettings& settings = {});

// Saves image as an 8-bit RGB PNG file, as encodePng makes it, through the one save path
// (dos/os/os_save.h: links, special and read-only files refused, owner and mode kept). On
// failure gives false and the reason in error.
bool writePng(const std::filesystem::path& path, const RgbImage& image, std::string& error,
              os::SaveRules rules = {});

}  // namespace qx
