#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace qx {

// The layout of a 256-colour PCX file (version 5): a 128-byte header, the run-length encoded
// pixels line by line, and a palette block of the marker byte 12 and 768 bytes of 8-bit red,
// green and blue at the very end. All 16-bit fields are little-endian.
inline constexpr size_t kPcxHeaderSize = 128;
inline constexpr size_t kPcxPaletteSize = 768;
inline constexpr size_t kPcxPaletteBlockSize = 1 + kPcxPaletteSize;
inline constexpr uint8_t kPcxPaletteMarker = 12;

inline constexpr uint8_t kPcxManufacturer = 10;
inline constexpr uint8_t kPcxVersion = 5;
inline constexpr uint8_t kPcxRunLengthEncoding = 1;

// Header field offsets.
inline constexpr size_t kPcxManufacturerOffset = 0;
inline constexpr size_t kPcxVersionOffset = 1;
inline constexpr size_t kPcxEncodingOffset = 2;
inline constexpr size_t kPcxBitsPerPixelOffset = 3;
inline constexpr size_t kPcxXminOffset = 4;
inline constexpr size_t kPcxYminOffset = 6;
inline constexpr size_t kPcxXmaxOffset = 8;
inline constexpr size_t kPcxYmaxOffset = 10;
inline constexpr size_t kPcxHorizontalResolutionOffset = 12;
inline constexpr size_t kPcxVerticalResolutionOffset = 14;
inline constexpr size_t kPcxReservedOffset = 64;
inline constexpr size_t kPcxPlanesOffset = 65;
inline constexpr size_t kPcxBytesPerLineOffset = 66;
inline constexpr size_t kPcxPaletteTypeOffset = 68;
inline constexpr size_t kPcxScreenWidthOffset = 70;
inline constexpr size_t kPcxScreenHeightOffset = 72;

// The first word of every picture the editor draws: manufacturer 10, then version 5.
inline constexpr uint16_t kPcxSignature = kPcxManufacturer | (kPcxVersion << 8);

// A byte with both top bits set starts a run: its low 6 bits are the count, the next byte
// is the colour.
inline constexpr uint8_t kPcxRunFlag = 0xC0;
inline constexpr uint8_t kPcxRunCountMask = 0x3F;
inline constexpr int kPcxMaxRun = 63;

// The little-endian 16-bit word at offset; the caller makes sure both bytes are there.
inline uint16_t pcxWord(std::span<const uint8_t> bytes, size_t offset) {
    return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

}  // namespace qx
