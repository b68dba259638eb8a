/*
 * Turns an RGB picture into a PNG file through libpng and picks free numbered names for
 * screenshots. saveScreenshot looks for an unused name, writePng creates the file, and encode
 * feeds it the rows.
 */
#include "platform/hosts/window/screenshot.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

namespace qx {
namespace {

constexpr int kMaxShotNumber = 99999;

// Encodes into an open file; false when libpng reports an error.
bool encode(std::FILE* file, const RgbImage& image) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // libpng reports an error by jumping back here, so this branch frees both structs for any
    // later step.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
                 static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y) {
        // Rows are packed without padding: row 2 of a 320-pixel-wide picture starts at byte 2 *
        // 320 * 3 = 1920.
        png_write_row(png, image.pixels.data() + static_cast<size_t>(y) * image.width * 3);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool writePng(const std::filesystem::path& path, const RgbImage& image, bool exclusive) {
    // encode reads width * height * 3 bytes unchecked, so another size is refused before a file is
    // created.
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<size_t>(image.width) * image.height * 3) {
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), exclusive ? "wbx" : "wb");
    if (!file)
        return false;
    bool written = encode(file, image);
    // fclose stands first so that it runs even after a failed encode; it may write the last
    // buffered bytes, so its result counts.
    written = (std::fclose(file) == 0) && written;
    if (!written) {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
    return written;
}

std::optional<std::filesystem::path> saveScreenshot(const std::filesystem::path& folder,
                                                    const RgbImage& image) {
    for (int number = 1; number <= kMaxShotNumber; ++number) {
        char name[32];
        std::snprintf(name, sizeof name, "qxshot-%03d.png", number);
        std::filesystem::path path = folder / name;
        std::error_code error;
        if (std::filesystem::exists(path, error) || error)
            continue;
        // If the name was taken since the check above, the exclusive create fails with EEXIST and
        // the next number is tried.
        if (writePng(path, image, true))
            return path;
        if (errno != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace qx
