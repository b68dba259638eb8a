/*
 * Builds PCX files byte by byte, reads them back under strict rules, and gives the tests their
 * file and process helpers. Pixels go through encodeLines into the stream that makePcx sets
 * between the header and the palette block; readStrict takes such a file apart again with a
 * decoding loop of its own. The functions share no state and can be called in any order. A failure
 * comes back as an empty optional with a message, as -1 or as an exception, depending on the
 * function.
 */
#include "tests/graphics/pcx_test_support.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

extern char** environ;

namespace qx::test {

std::vector<uint8_t> makePcx(const PcxFields& fields, const std::vector<uint8_t>& encoded,
                             std::optional<std::array<uint8_t, kPcxPaletteSize>> palette) {
    // Zero-filled, so header bytes that no line below sets read as 0.
    std::vector<uint8_t> file(
        kPcxHeaderSize + encoded.size() + (palette ? kPcxPaletteBlockSize : 0), 0);
    // PCX words are stored low byte first: 320, which is 0x0140, becomes 0x40, 0x01.
    auto word = [&](size_t offset, uint16_t value) {
        file[offset] = static_cast<uint8_t>(value & 0xFF);
        file[offset + 1] = static_cast<uint8_t>(value >> 8);
    };
    file[kPcxManufacturerOffset] = fields.manufacturer;
    file[kPcxVersionOffset] = fields.version;
    file[kPcxEncodingOffset] = fields.encoding;
    file[kPcxBitsPerPixelOffset] = fields.bitsPerPixel;
    word(kPcxXminOffset, fields.xmin);
    word(kPcxYminOffset, fields.ymin);
    word(kPcxXmaxOffset, fields.xmax);
    word(kPcxYmaxOffset, fields.ymax);
    word(kPcxHorizontalResolutionOffset, 320);
    word(kPcxVerticalResolutionOffset, 200);
    file[kPcxPlanesOffset] = 1;
    word(kPcxBytesPerLineOffset, fields.bytesPerLine);
    word(kPcxPaletteTypeOffset, 1);
    std::copy(encoded.begin(), encoded.end(), file.begin() + kPcxHeaderSize);
    if (palette) {
        auto block = file.begin() + static_cast<std::ptrdiff_t>(kPcxHeaderSize + encoded.size());
        *block = kPcxPaletteMarker;
        std::copy(palette->begin(), palette->end(), block + 1);
    }
    return file;
}

std::vector<uint8_t> encodeLines(const std::vector<uint8_t>& pixels, int width) {
    std::vector<uint8_t> encoded;
    // width must be above 0, or start would never move on.
    for (size_t start = 0; start < pixels.size(); start += width) {
        size_t end = std::min(start + width, pixels.size());
        for (size_t i = start; i < end;) {
            size_t run = 1;
            // A run ends at the line's end or at the longest count one byte can carry, so 70 equal
            // pixels become a run of 63 and a run of 7.
            while (i + run < end && run < kPcxMaxRun && pixels[i + run] == pixels[i])
                ++run;
            // A single pixel of 192 or more would itself read as a run byte, so it goes out as a
            // run of 1: colour 200 becomes 0xC1, 200.
            if (run > 1 || pixels[i] >= kPcxRunFlag)
                encoded.push_back(static_cast<uint8_t>(kPcxRunFlag | run));
            encoded.push_back(pixels[i]);
            i += run;
        }
    }
    return encoded;
}

std::optional<StrictPicture> readStrict(std::span<const uint8_t> file, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<StrictPicture> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    // Keeps the header reads inside the file and the subtraction for paletteStart from wrapping
    // below zero.
    if (file.size() < kPcxHeaderSize + kPcxPaletteBlockSize)
        return fail("shorter than a header and a palette block");
    StrictPicture picture;
    // Both edges are inclusive: xmin 0 and xmax 119 make 120 pixels.
    picture.width = pcxWord(file, kPcxXmaxOffset) - pcxWord(file, kPcxXminOffset) + 1;
    picture.height = pcxWord(file, kPcxYmaxOffset) - pcxWord(file, kPcxYminOffset) + 1;
    int bytesPerLine = pcxWord(file, kPcxBytesPerLineOffset);
    if (picture.width <= 0 || picture.height <= 0 || bytesPerLine != picture.width)
        return fail("the size or bytes per line do not fit");
    size_t paletteStart = file.size() - kPcxPaletteBlockSize;
    if (file[paletteStart] != kPcxPaletteMarker)
        return fail("no palette marker");
    size_t source = kPcxHeaderSize;
    for (int y = 0; y < picture.height; ++y) {
        int x = 0;
        while (x < bytesPerLine) {
            // The limit is the palette block, not the end of the file, so palette bytes are never
            // taken for pixels.
            if (source >= paletteStart)
                return fail("the pixels end early, in line " + std::to_string(y));
            uint8_t byte = file[source++];
            int run = 1;
            if (byte >= kPcxRunFlag) {
                run = byte & kPcxRunCountMask;
                if (source >= paletteStart)
                    return fail("a run without its colour");
                byte = file[source++];
            }
            // Checked before the pixels are added, so no line grows beyond its width. A run of 0
            // passes and adds nothing.
            if (x + run > bytesPerLine)
                return fail("a run crosses the end of line " + std::to_string(y));
            picture.pixels.insert(picture.pixels.end(), run, byte);
            x += run;
        }
    }
    if (source != paletteStart)
        return fail("bytes between the pixels and the palette block");
    std::copy(file.begin() + paletteStart + 1, file.end(), picture.palette.begin());
    return picture;
}

Screen screenOf(uint8_t colour) {
    Screen screen;
    screen.fill(colour);
    return screen;
}

std::vector<uint8_t> readFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error(path.string() + " cannot be read");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFileBytes(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error(path.string() + " cannot be written");
}

int runTool(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    // The argument list must end with a null pointer. The others point into arguments, which
    // outlives the call.
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    // A program ended by a signal has no exit code and also gives -1.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

}  // namespace qx::test
