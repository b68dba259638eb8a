#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "graphics/pcx_format.h"
#include "pc/adapter.h"

namespace qx::test {

// The header fields a test PCX file carries; the defaults are those of the editor's pictures.
struct PcxFields {
    uint8_t manufacturer = kPcxManufacturer;
    uint8_t version = kPcxVersion;
    uint8_t encoding = kPcxRunLengthEncoding;
    uint8_t bitsPerPixel = 8;
    uint16_t xmin = 0;
    uint16_t ymin = 0;
    uint16_t xmax = 0;
    uint16_t ymax = 0;
    uint16_t bytesPerLine = 0;
};

// A PCX file of the given header, encoded pixels as they are (nothing checked), and, unless
// palette is empty, the palette block.
std::vector<uint8_t> makePcx(const PcxFields& fields, const std::vector<uint8_t>& encoded,
                             std::optional<std::array<uint8_t, kPcxPaletteSize>> palette =
                                 std::array<uint8_t, kPcxPaletteSize>{});

// Run-length encodes lines of width pixels as a correct writer does: no run crosses the end
// of a line, colours of 192 or more always in a run. A last line may be shorter.
std::vector<uint8_t> encodeLines(const std::vector<uint8_t>& pixels, int width);

// A picture read the strict way: every line exactly `bytes per line` pixels, no run crossing
// a line end, the encoded pixels ending right where the palette block starts. Empty when
// the file breaks any of these rules; error tells which.
struct StrictPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    std::array<uint8_t, kPcxPaletteSize> palette{};
    uint8_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
std::optional<StrictPicture> readStrict(std::span<const uint8_t> file, std::string* error);

// A 320x200 screen filled with one colour.
using Screen = std::array<uint8_t, kFrameBufferSize>;
Screen screenOf(uint8_t colour);

std::vector<uint8_t> readFileBytes(const std::filesystem::path& path);
void writeFileBytes(const std::filesystem::path& path, std::span<const uint8_t> bytes);

// Runs a program found on PATH with the given arguments (no shell) and gives its exit
// code, or -1 when it could not be started.
int runTool(const std::vector<std::string>& arguments);

}  // namespace qx::test
