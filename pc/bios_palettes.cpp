#include "pc/bios_palettes.h"

namespace qx {
namespace {

constexpr DacColor color(int r, int g, int b) {
    return {static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)};
}

// EGA colour i has the bits rgbRGB: the low three give 2/3 intensity, the high three 1/3.
constexpr DacColor egaColor(int i) {
    auto level = [i](int high, int low) { return ((i >> high) & 1) * 42 + ((i >> low) & 1) * 21; };
    return color(level(2, 5), level(1, 4), level(0, 3));
}

Palette makeTextPalette() {
    Palette palette{};
    for (int i = 0; i < 64; ++i)
        palette[i] = egaColor(i);
    return palette;
}

// The default 256-colour palette: 16 CGA colours, 16 greys, then nine runs of 24 hues
// (three intensities, each at three saturations) and eight blacks. Each run walks the
// colour circle from blue through magenta, red, yellow and green to cyan.
Palette makeGraphicsPalette() {
    Palette palette{};
    static constexpr int kCga[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                        {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                        {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                        {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
    for (int i = 0; i < 16; ++i)
        palette[i] = color(kCga[i][0], kCga[i][1], kCga[i][2]);
    static constexpr int kGreys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    for (int i = 0; i < 16; ++i)
        palette[16 + i] = color(kGreys[i], kGreys[i], kGreys[i]);

    // Levels from the least to the most of a component, for each run.
    static constexpr int kRuns[9][5] = {
        {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
        {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
        {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
    int index = 32;
    for (const auto& v : kRuns) {
        const int lo = v[0];
        const int hi = v[4];
        for (int step = 0; step < 4; ++step)
            palette[index++] = color(v[step], lo, hi);
        for (int step = 4; step > 0; --step)
            palette[index++] = color(hi, lo, v[step]);
        for (int step = 0; step < 4; ++step)
            palette[index++] = color(hi, v[step], lo);
        for (int step = 4; step > 0; --step)
            palette[index++] = color(v[step], hi, lo);
        for (int step = 0; step < 4; ++step)
            palette[index++] = color(lo, hi, v[step]);
        for (int step = 4; step > 0; --step)
            palette[index++] = color(lo, v[step], hi);
    }
    return palette;
}

}  // namespace

const Palette& defaultGraphicsPalette() {
    static const Palette palette = makeGraphicsPalette();
    return palette;
}

const Palette& defaultTextPalette() {
    static const Palette palette = makeTextPalette();
    return palette;
}

}  // namespace qx
