/*
 * Reads a PNG file through libpng's simplified interface into an RgbImage, giving nothing if the
 * file can't be opened or decoded.
 */
#include "tests/hosts/headless/png_reader.h"

#include <png.h>

#include <cstring>
#include <vector>

namespace qx {

std::optional<RgbImage> readPng(const std::filesystem::path& path) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return std::nullopt;
    // Has to be set before the size is computed, since the buffer size depends on the format asked
    // for.
    image.format = PNG_FORMAT_RGB;
    RgbImage out;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    return out;
}

}  // namespace qx
