/*
 * Checks a palette for exact reference colours, for ramps that darken with rising colour number,
 * and for an even run of greys. Failures do not stop the later checks.
 */
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "graphics/pcx_format.h"
#include "tests/graphics/reference_palette.h"

namespace qx::test {

// Checks an 8-bit palette block against the reference colours and ramps.
inline void expectReferencePalette(const std::array<uint8_t, kPcxPaletteSize>& palette) {
    for (const ReferenceColour& c : kReferenceColours) {
        EXPECT_EQ(palette[c.number * 3], c.red) << "red of colour " << c.number;
        EXPECT_EQ(palette[c.number * 3 + 1], c.green) << "green of colour " << c.number;
        EXPECT_EQ(palette[c.number * 3 + 2], c.blue) << "blue of colour " << c.number;
    }
    // Integer weights that add up to 1000, so neighbours compare without rounding.
    auto brightness = [&](int n) {
        return 299 * palette[n * 3] + 587 * palette[n * 3 + 1] + 114 * palette[n * 3 + 2];
    };
    for (auto [first, last] : kRamps) {
        // Ends before last because each step also looks at n + 1.
        for (int n = first; n < last; ++n)
            EXPECT_GT(brightness(n), brightness(n + 1)) << "colour " << n << " and " << n + 1;
    }
    for (int n = 17; n < 28; ++n) {
        // The bytes are subtracted as int, so a grey that gets lighter gives a negative step and
        // fails.
        int step = palette[n * 3] - palette[(n + 1) * 3];
        EXPECT_TRUE(step >= 16 && step <= 20) << "grey step from " << n << ": " << step;
        EXPECT_EQ(palette[n * 3], palette[n * 3 + 1]);
        EXPECT_EQ(palette[n * 3], palette[n * 3 + 2]);
    }
}

}  // namespace qx::test
