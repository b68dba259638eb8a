/*
 * Encodes pictures as PNG in memory through libpng, and writes finished bytes to disk by renaming
 * a temporary file. Keeping the two apart lets the same PNG bytes go into a file of their own and
 * into an icon.
 */
#include "tools/pictures/png_file.h"

#include <png.h>

#include <fstream>
#include <stdexcept>
#include <string>

namespace qx::pictures {

namespace {

// libpng calls this repeatedly with pieces of the file; the io pointer is the vector given to
// png_set_write_fn.
void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* bytes = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    bytes->insert(bytes->end(), data, data + length);
}

// Memory needs no flushing, but with a null callback libpng would use its own, which expects a
// FILE.
void flushNothing(png_structp) {}

}  // namespace

std::vector<uint8_t> encodePng(const RgbaImage& image) {
    std::vector<uint8_t> bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        throw std::runtime_error("libpng cannot start");
    }
    // libpng reports an error by jumping back to this point, so the structures are freed here
    // before the exception is thrown.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("the picture cannot be encoded as PNG");
    }
    png_set_write_fn(png, &bytes, appendBytes, flushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
                 static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y) {
        // Each row is width * 4 bytes, without padding.
        png_write_row(png, &image.pixels[static_cast<size_t>(y) * image.width * 4]);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

void writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path());
    // Staying in the same folder keeps the rename within one file system.
    std::filesystem::path temporary = path;
    temporary += ".new";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        // Closing before the check lets it catch errors that show up only when buffered data is
        // flushed. On failure the rename is not reached, so an existing file at path stays as it
        // was.
        file.close();
        if (!file)
            throw std::runtime_error(temporary.string() + ": cannot be written");
    }
    std::filesystem::rename(temporary, path);
}

// Encoding finishes before any file is touched, so a picture that cannot be encoded leaves the
// disk unchanged.
void writePng(const std::filesystem::path& path, const RgbaImage& image) {
    writeFile(path, encodePng(image));
}

}  // namespace qx::pictures
