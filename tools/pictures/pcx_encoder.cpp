/*
 * Writes a PCX file in three parts: a fixed-size header filled in by offset, the rows as
 * run-length codes, and the palette. The header's size fields come from the image, and the rows
 * and palette are appended in the order a reader expects.
 */
#include "tools/pictures/pcx_encoder.h"

#include <stdexcept>

#include "graphics/pcx_format.h"

namespace qx::pictures {

namespace {

constexpr uint16_t kResolutionX = 320;
constexpr uint16_t kResolutionY = 200;
constexpr uint16_t kPaletteTypeColour = 1;

// Stores the low byte first, into bytes that must already exist.
void putWord(std::vector<uint8_t>& bytes, size_t offset, uint16_t value) {
    bytes[offset] = static_cast<uint8_t>(value & 0xFF);
    bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace

std::vector<uint8_t> encodePcx(const IndexedImage& image, const Palette8& palette) {
    // The bytes-per-line field is a 16-bit word holding the width itself, which sets the upper
    // limit.
    if (image.width < 1 || image.width > 65535 || image.height < 1 || image.height > 65535 ||
        image.width % 2 != 0)
        throw std::invalid_argument("a PCX picture needs an even width and a height of 1 or more");

    // Header bytes not set below stay zero.
    std::vector<uint8_t> bytes(kPcxHeaderSize, 0);
    bytes[kPcxManufacturerOffset] = kPcxManufacturer;
    bytes[kPcxVersionOffset] = kPcxVersion;
    bytes[kPcxEncodingOffset] = kPcxRunLengthEncoding;
    bytes[kPcxBitsPerPixelOffset] = 8;
    putWord(bytes, kPcxXminOffset, 0);
    putWord(bytes, kPcxYminOffset, 0);
    // The maxima are the last column and row, not the size: a width of 320 is stored as 319.
    putWord(bytes, kPcxXmaxOffset, static_cast<uint16_t>(image.width - 1));
    putWord(bytes, kPcxYmaxOffset, static_cast<uint16_t>(image.height - 1));
    putWord(bytes, kPcxHorizontalResolutionOffset, kResolutionX);
    putWord(bytes, kPcxVerticalResolutionOffset, kResolutionY);
    bytes[kPcxReservedOffset] = 0;
    bytes[kPcxPlanesOffset] = 1;
    putWord(bytes, kPcxBytesPerLineOffset, static_cast<uint16_t>(image.width));
    putWord(bytes, kPcxPaletteTypeOffset, kPaletteTypeColour);
    putWord(bytes, kPcxScreenWidthOffset, kResolutionX);
    putWord(bytes, kPcxScreenHeightOffset, kResolutionY);

    for (int y = 0; y < image.height; ++y) {
        int x = 0;
        while (x < image.width) {
            uint8_t colour = image.at(x, y);
            int run = 1;
            // A run stops at the end of the row, at the longest length a code can hold, or at
            // another colour.
            while (x + run < image.width && run < kPcxMaxRun && image.at(x + run, y) == colour)
                ++run;
            // A lone colour with the flag's bits would be read as a run length, so it is written
            // as a run of one. Five pixels of colour 7 become 197, 7; one pixel of colour 200
            // becomes 193, 200.
            if (run > 1 || colour >= kPcxRunFlag) {
                bytes.push_back(static_cast<uint8_t>(kPcxRunFlag | run));
                bytes.push_back(colour);
            } else {
                bytes.push_back(colour);
            }
            x += run;
        }
    }

    // Readers look for this marker 769 bytes before the end of the file, so nothing may follow the
    // 768 palette bytes.
    bytes.push_back(kPcxPaletteMarker);
    for (const Rgb8& entry : palette) {
        bytes.push_back(entry.red);
        bytes.push_back(entry.green);
        bytes.push_back(entry.blue);
    }
    return bytes;
}

}  // namespace qx::pictures
