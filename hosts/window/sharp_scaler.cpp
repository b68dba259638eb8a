/*
 * Enlarges a picture by area in two passes, across and then down, led by tables that tell for each
 * output column or row which source pixel it shows and how much of the next. The tables are kept
 * between calls and built again only when a length in their direction changes. Going across first
 * widens each source row once, however many output rows it feeds.
 */
#include "hosts/window/sharp_scaler.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace qx {
namespace {

constexpr int kWhole = 256;

// a with weight 256ths and b with the rest, each channel rounded.
inline uint32_t blend(uint32_t a, uint32_t b, int weight) {
    uint32_t w = static_cast<uint32_t>(weight);
    uint32_t rest = kWhole - w;
    // Red and blue share one multiplication: the weights add up to 256, so a channel with its
    // rounding half is at most 255 * 256 + 128 and cannot carry into its neighbour.
    uint32_t redBlue = ((a & 0xFF00FFu) * w + (b & 0xFF00FFu) * rest + 0x800080u) >> 8;
    uint32_t green = ((a & 0xFF00u) * w + (b & 0xFF00u) * rest + 0x8000u) >> 8;
    return 0xFF000000u | (redBlue & 0xFF00FFu) | (green & 0xFF00u);
}

}  // namespace

std::vector<SharpTap> sharpTaps(int sourceLength, int outputLength) {
    std::vector<SharpTap> taps(static_cast<size_t>(std::max(outputLength, 0)));
    if (sourceLength <= 0 || outputLength <= 0)
        return taps;
    // In units of 1 / (sourceLength * outputLength): an output pixel is sourceLength long,
    // a source pixel outputLength.
    const long long out = outputLength;
    const long long src = sourceLength;
    for (long long o = 0; o < out; ++o) {
        // From 2 pixels to 3, output 1 covers units 2 to 4 and source pixel 0 ends at 3, so its
        // weight is 128; outputs 0 and 2 are whole.
        long long start = o * src;
        long long first = start / out;
        long long firstEnd = (first + 1) * out;
        SharpTap& tap = taps[static_cast<size_t>(o)];
        tap.first = static_cast<int>(first);
        // The last source pixel is always taken whole, as none follows it to blend with.
        if (firstEnd >= start + src || first + 1 >= src) {
            tap.weight = kWhole;
            continue;
        }
        int weight = static_cast<int>(((firstEnd - start) * kWhole + src / 2) / src);
        // A share that rounds to nothing hands the output pixel wholly to the next source pixel,
        // which is then copied without blending.
        if (weight <= 0) {
            tap = {static_cast<int>(first + 1), kWhole};
        } else {
            tap.weight = std::min(weight, kWhole);
        }
    }
    return taps;
}

void SharpScaler::scale(const uint32_t* source, int sourceWidth, int sourceHeight, int sourcePitch,
                        uint32_t* out, int width, int height, int outPitch) {
    if (sourceWidth != sourceWidth_ || width != width_) {
        columns_ = sharpTaps(sourceWidth, width);
        sourceWidth_ = sourceWidth;
        width_ = width;
    }
    if (sourceHeight != sourceHeight_ || height != height_) {
        rows_ = sharpTaps(sourceHeight, height);
        sourceHeight_ = sourceHeight;
        height_ = height;
    }
    const size_t rowLength = static_cast<size_t>(width);
    wideRows_.resize(rowLength * static_cast<size_t>(sourceHeight));
    for (int y = 0; y < sourceHeight; ++y) {
        const uint32_t* in = source + static_cast<ptrdiff_t>(y) * sourcePitch;
        uint32_t* wide = wideRows_.data() + rowLength * static_cast<size_t>(y);
        for (size_t x = 0; x < rowLength; ++x) {
            const SharpTap& tap = columns_[x];
            wide[x] = tap.weight == kWhole ? in[tap.first]
                                           : blend(in[tap.first], in[tap.first + 1], tap.weight);
        }
    }
    for (int y = 0; y < height; ++y) {
        const SharpTap& tap = rows_[static_cast<size_t>(y)];
        uint32_t* line = out + static_cast<ptrdiff_t>(y) * outPitch;
        const uint32_t* a = wideRows_.data() + rowLength * static_cast<size_t>(tap.first);
        if (tap.weight == kWhole) {
            std::memcpy(line, a, rowLength * sizeof(uint32_t));
            continue;
        }
        // A blended tap is never on the last source row, so this row exists.
        const uint32_t* b = a + rowLength;
        for (size_t x = 0; x < rowLength; ++x)
            line[x] = blend(a[x], b[x], tap.weight);
    }
}

}  // namespace qx
