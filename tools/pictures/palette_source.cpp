/*
 * Reads the listed colours as 6-bit intensities, checks that they span 0 to 255, then fills the
 * numbers between each neighbouring pair. Interpolating before the conversion back to bytes keeps
 * each result in the form that paletteByte writes.
 */
#include "tools/pictures/palette_source.h"

#include <cmath>

#include "tools/pictures/source_text.h"

namespace qx::pictures {

namespace {

// A listed colour, with intensities from 0 to 63.
struct Anchor {
    int number;
    std::array<int, 3> intensity;
};

int intensityOf(const SourceText& source, const SourceLine& line, size_t word) {
    int value = source.integer(line, word, 0, 255);
    // 3 is refused although it fits 4v + 3, because intensity 0 is written as 0. Thus 7 gives 1
    // and 255 gives 63.
    if (value != 0 && (value % 4 != 3 || value < 7))
        source.fail(line, std::to_string(value) + " is not 0 or 4v + 3 for a 6-bit v");
    return value >> 2;
}

}  // namespace

Palette8 readPalette(const std::filesystem::path& path) {
    SourceText source(path);
    std::vector<Anchor> anchors;
    for (const SourceLine& line : source.lines()) {
        if (line.isBitmapRow || line.words.size() != 4)
            source.fail(line, "a palette line is: number red green blue");
        Anchor anchor{source.integer(line, 0, 0, 255),
                      {intensityOf(source, line, 1), intensityOf(source, line, 2),
                       intensityOf(source, line, 3)}};
        // Strictly rising numbers also keep the divisor in the interpolation above zero.
        if (!anchors.empty() && anchor.number <= anchors.back().number)
            source.fail(line, "colour numbers must rise");
        anchors.push_back(anchor);
    }
    if (anchors.empty() || anchors.front().number != 0 || anchors.back().number != 255)
        source.fail("the palette must list colours 0 and 255");

    Palette8 palette{};
    for (size_t i = 0; i + 1 < anchors.size(); ++i) {
        const Anchor& from = anchors[i];
        const Anchor& to = anchors[i + 1];
        // An inner listed colour is written by both of its pairs, with the same value.
        for (int number = from.number; number <= to.number; ++number) {
            double t = static_cast<double>(number - from.number) / (to.number - from.number);
            std::array<uint8_t, 3> rgb{};
            for (int c = 0; c < 3; ++c) {
                double value = from.intensity[c] + (to.intensity[c] - from.intensity[c]) * t;
                // Between intensity 10 at number 0 and 20 at number 4, number 1 gets 12.5, rounded
                // to 13 and stored as 55.
                rgb[c] = paletteByte(static_cast<int>(std::lround(value)));
            }
            palette[number] = {rgb[0], rgb[1], rgb[2]};
        }
    }
    return palette;
}

}  // namespace qx::pictures
