// Fuzzes both PCX decoders with any bytes: drawPcxImage, which draws the built-in pictures,
// and the decoding step of the full-screen loader. Neither may read outside its input nor
// write outside the 64,000-byte screen; the screen is a heap block of exactly that size, so
// the address sanitizer sees any step past it.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "graphics/pcx.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> input(data, size);
    std::vector<uint8_t> buffer(qx::kFrameBufferSize, 0x33);
    std::span<uint8_t, qx::kFrameBufferSize> screen(buffer.data(), qx::kFrameBufferSize);

    // The whole input as a picture at the top-left corner.
    qx::drawPcxImage(0, 0, input, screen);

    // The input after four bytes as a picture at the position they give, mostly on or near
    // the screen, now and then anywhere.
    if (size >= 4) {
        auto x = static_cast<uint16_t>(data[0] | (data[1] << 8));
        auto y = static_cast<uint16_t>(data[2] | (data[3] << 8));
        if ((x & 0x8000) == 0) {
            x %= 400;
            y %= 260;
        }
        qx::drawPcxImage(x, y, input.subspan(4), screen);
    }

    // The first 128 bytes as the header of a full-screen picture, the rest as its pixels.
    std::array<uint8_t, qx::kPcxHeaderSize> header{};
    std::copy_n(data, std::min(size, header.size()), header.begin());
    std::vector<uint8_t> encoded;
    if (size > header.size())
        encoded.assign(data + header.size(), data + size);
    qx::decodePcxScreen(header, encoded, screen);
    return 0;
}
