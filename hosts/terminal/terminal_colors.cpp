/*
 * Maps RGB colours to entries of the fixed 256-colour palette and picks a terminal's colour depth.
 * A match takes the nearest cube entry and the nearest grey, then compares both by squared
 * distance. Depth comes from the environment's hint first, and terminfo is read only when that
 * settles nothing.
 */
#include "hosts/terminal/terminal_colors.h"

#include <array>
#include <cstdlib>

#include "hosts/terminal/terminfo.h"

namespace qx {
namespace {

constexpr std::array<uint8_t, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};

int nearestCubeStep(uint8_t value) {
    int best = 0;
    for (int step = 1; step < 6; ++step) {
        int distance = std::abs(value - kCubeLevels[step]);
        // Strict comparison keeps the lower step on a tie: 115 is 20 from both 95 and 135, and
        // gives step 1.
        if (distance < std::abs(value - kCubeLevels[best]))
            best = step;
    }
    return best;
}

int squaredDistance(uint32_t rgb, uint8_t red, uint8_t green, uint8_t blue) {
    int dr = static_cast<int>((rgb >> 16) & 0xFF) - red;
    int dg = static_cast<int>((rgb >> 8) & 0xFF) - green;
    int db = static_cast<int>(rgb & 0xFF) - blue;
    return dr * dr + dg * dg + db * db;
}

}  // namespace

uint32_t palette256Rgb(uint8_t index) {
    if (index >= 232) {
        uint32_t grey = 8 + 10 * (index - 232);
        return (grey << 16) | (grey << 8) | grey;
    }
    if (index < 16)
        return 0;
    // Base-6 digits, red highest: 110 gives 94, digits 2, 3, 4, so 0x87AFD7.
    int cube = index - 16;
    return (static_cast<uint32_t>(kCubeLevels[cube / 36]) << 16) |
           (static_cast<uint32_t>(kCubeLevels[(cube / 6) % 6]) << 8) | kCubeLevels[cube % 6];
}

uint8_t nearestPalette256(uint8_t red, uint8_t green, uint8_t blue) {
    uint8_t cube = static_cast<uint8_t>(16 + 36 * nearestCubeStep(red) +
                                        6 * nearestCubeStep(green) + nearestCubeStep(blue));
    int average = (red + green + blue) / 3;
    // Adding 5 rounds to the nearest step: 12 gives 0, 13 gives 1. The upper clamp keeps the index
    // within 255.
    int greyStep = average < 8 ? 0 : (average > 238 ? 23 : (average - 8 + 5) / 10);
    uint8_t grey = static_cast<uint8_t>(232 + greyStep);
    // A tie goes to the cube.
    return squaredDistance(palette256Rgb(grey), red, green, blue) <
                   squaredDistance(palette256Rgb(cube), red, green, blue)
               ? grey
               : cube;
}

ColorDepth detectColorDepth(std::string_view colorterm, std::string_view term) {
    if (colorterm == "truecolor" || colorterm == "24bit")
        return ColorDepth::TrueColor;
    if (!term.empty()) {
        TerminfoColors colors = readTerminfoColors(term);
        if (colors.directColor || colors.colors >= (1 << 24))
            return ColorDepth::TrueColor;
    }
    return ColorDepth::Palette256;
}

}  // namespace qx
