#include "hosts/window/sharp_scaler.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qx {
namespace {

// Each source pixel's share of the output, in 256ths, from the taps.
std::vector<int> shares(const std::vector<SharpTap>& taps, int sourceLength) {
    std::vector<int> out(static_cast<size_t>(sourceLength));
    for (const SharpTap& tap : taps) {
        out[static_cast<size_t>(tap.first)] += tap.weight;
        if (tap.weight < 256)
            out[static_cast<size_t>(tap.first) + 1] += 256 - tap.weight;
    }
    return out;
}

// Every source pixel gets the output length its scale gives it (within the rounding of
// the blended pixels at its two edges), in order, and only pixels across an edge blend.
TEST(SharpTapsTest, EverySourcePixelGetsItsShare) {
    const std::pair<int, int> sizes[] = {{200, 720},  {200, 768},  {200, 1080}, {320, 960},
                                         {320, 1024}, {320, 1440}, {400, 720},  {720, 960},
                                         {400, 1080}, {720, 1440}, {7, 7},      {3, 11}};
    for (auto [source, output] : sizes) {
        std::vector<SharpTap> taps = sharpTaps(source, output);
        ASSERT_EQ(taps.size(), static_cast<size_t>(output));
        double factor = static_cast<double>(output) / source;
        std::vector<int> share = shares(taps, source);
        for (int i = 0; i < source; ++i) {
            EXPECT_NEAR(share[static_cast<size_t>(i)] / 256.0, factor, 1.0 / 128)
                << source << " to " << output << ", pixel " << i;
        }
        for (size_t o = 1; o < taps.size(); ++o) {
            ASSERT_GE(taps[o].first, taps[o - 1].first);
            // A blend is always followed by the next pixel's own colour or its blend.
            if (taps[o - 1].weight < 256) {
                ASSERT_EQ(taps[o].first, taps[o - 1].first + 1) << o;
            }
        }
        EXPECT_EQ(taps.front().first, 0);
        EXPECT_EQ(taps.back().first + (taps.back().weight < 256 ? 1 : 0), source - 1);
    }
}

TEST(SharpTapsTest, WholeFactorsAreNearest) {
    std::vector<SharpTap> taps = sharpTaps(320, 960);
    for (size_t o = 0; o < taps.size(); ++o)
        ASSERT_EQ(taps[o], (SharpTap{static_cast<int>(o / 3), 256})) << o;
}

TEST(SharpTapsTest, ABlendSharesThePixelByWhatItCovers) {
    // 2 source pixels over 5: pixel 2 covers [2, 3) of which the first source pixel's
    // [0, 2.5) takes half.
    std::vector<SharpTap> taps = sharpTaps(2, 5);
    EXPECT_EQ(taps, (std::vector<SharpTap>{{0, 256}, {0, 256}, {0, 128}, {1, 256}, {1, 256}}));
}

TEST(SharpScalerTest, ScalesRowsAndColumnsAlike) {
    // 2x2 pixels: black, white / red, blue, to 5x5 with pitches wider than the rows.
    const uint32_t black = 0xFF000000u, white = 0xFFFFFFFFu, red = 0xFFFF0000u, blue = 0xFF0000FFu;
    const uint32_t source[] = {black, white, 0, red, blue, 0};
    std::vector<uint32_t> out(6 * 5, 0);
    SharpScaler scaler;
    scaler.scale(source, 2, 2, 3, out.data(), 5, 5, 6);
    auto at = [&](int x, int y) { return out[static_cast<size_t>(y) * 6 + x]; };
    EXPECT_EQ(at(0, 0), black);
    EXPECT_EQ(at(1, 1), black);
    EXPECT_EQ(at(4, 0), white);
    EXPECT_EQ(at(0, 4), red);
    EXPECT_EQ(at(4, 4), blue);
    EXPECT_EQ(at(2, 0), 0xFF808080u);  // half black, half white
    EXPECT_EQ(at(0, 2), 0xFF800000u);  // half black, half red
    EXPECT_EQ(at(4, 2), 0xFF8080FFu);  // half white, half blue
    EXPECT_EQ(at(2, 4), 0xFF800080u);  // half red, half blue
    EXPECT_EQ(at(2, 2), 0xFF804080u);  // a quarter of each, rounded a step at a time
    EXPECT_EQ(at(5, 0), 0u) << "nothing written past the row";
}

}  // namespace
}  // namespace qx
