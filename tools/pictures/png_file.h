#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace qx::pictures {

// A picture of 8-bit red, green, blue and alpha, row by row from the top.
struct RgbaImage {
    RgbaImage(int width, int height)
        : width(width), height(height), pixels(static_cast<size_t>(width) * height * 4, 0) {}
    uint8_t* at(int x, int y) { return &pixels[(static_cast<size_t>(y) * width + x) * 4]; }
    int width;
    int height;
    std::vector<uint8_t> pixels;
};

// The picture as the bytes of an 8-bit RGBA PNG file; throws on failure.
std::vector<uint8_t> encodePng(const RgbaImage& image);

// Writes bytes as the file at path, through a temporary file beside it (folders are made
// when missing); throws on failure.
void writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

// Writes the picture as an 8-bit RGBA PNG file, through a temporary file beside it; throws
// on failure.
void writePng(const std::filesystem::path& path, const RgbaImage& image);

}  // namespace qx::pictures
