#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qx::pictures {

// A picture of colour numbers, row by row from the top.
struct IndexedImage {
    IndexedImage(int width, int height, uint8_t fill = 0)
        : width(width), height(height), pixels(static_cast<size_t>(width) * height, fill) {}

    uint8_t& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
    uint8_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }

    int width;
    int height;
    std::vector<uint8_t> pixels;
};

// 8-bit red, green and blue of one colour, as a PCX palette block holds them.
struct Rgb8 {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
};

using Palette8 = std::array<Rgb8, 256>;

}  // namespace qx::pictures
