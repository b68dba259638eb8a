/*
 * Builds an icon file in memory: a header, one directory entry for each picture, then the PNG
 * files themselves. Each entry holds the position of its PNG file, worked out before that data is
 * written, so both loops must go through the pictures in the same order.
 */
#include "tools/pictures/ico_file.h"

#include <stdexcept>
#include <string>

namespace qx::pictures {

namespace {

// Icon files store the low byte first. Bits above the lowest 16 are dropped.
void put16(std::vector<uint8_t>& bytes, uint32_t value) {
    bytes.push_back(static_cast<uint8_t>(value));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
}

void put32(std::vector<uint8_t>& bytes, uint32_t value) {
    put16(bytes, value & 0xFFFF);
    put16(bytes, value >> 16);
}

}  // namespace

std::vector<uint8_t> encodeIco(const std::vector<IconImage>& images) {
    constexpr uint32_t kHeaderSize = 6;
    constexpr uint32_t kEntrySize = 16;
    std::vector<uint8_t> bytes;
    put16(bytes, 0);  // reserved
    put16(bytes, 1);  // an icon, not a cursor
    put16(bytes, static_cast<uint32_t>(images.size()));
    // The first PNG file follows the whole directory: with two pictures it starts at 6 + 2 * 16 =
    // 38.
    uint32_t offset = kHeaderSize + kEntrySize * static_cast<uint32_t>(images.size());
    for (const IconImage& image : images) {
        if (image.size < 1 || image.size > 256)
            throw std::runtime_error("an icon picture of " + std::to_string(image.size) +
                                     " pixels: icons hold 1 to 256");
        // Width and height are one byte each: 0 stands for 256.
        const auto side = static_cast<uint8_t>(image.size == 256 ? 0 : image.size);
        bytes.push_back(side);
        bytes.push_back(side);
        bytes.push_back(0);  // no palette
        bytes.push_back(0);  // reserved
        put16(bytes, 1);     // colour planes
        put16(bytes, 32);    // bits per pixel
        put32(bytes, static_cast<uint32_t>(image.png.size()));
        put32(bytes, offset);
        // The next picture starts where this one ends, with no padding between them.
        offset += static_cast<uint32_t>(image.png.size());
    }
    for (const IconImage& image : images)
        bytes.insert(bytes.end(), image.png.begin(), image.png.end());
    return bytes;
}

}  // namespace qx::pictures
