/*
 * Turns the commands of edback.txt into one picture of colour numbers, painting them strictly in
 * file order so that later commands cover earlier ones. A size line has to come first because it
 * creates the image that the rest draw into. The bevel, font and shadow lines paint nothing: they
 * set state that later recess and text lines use. The steel's noise depends on coordinates alone,
 * so the same text gives the same grain. The code relies on source.fail not returning, since the
 * lines after each check use what was checked.
 */
#include "tools/pictures/edback_design.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>

#include "tools/pictures/bitmap_font.h"
#include "tools/pictures/source_text.h"

namespace qx::pictures {

namespace {

// A well-mixed 32-bit hash of two coordinates: the steel's grain is the same on every build.
uint32_t hash(uint32_t x, uint32_t y) {
    // Different multipliers for x and y keep (1, 2) and (2, 1) apart, and unsigned overflow wraps
    // by definition. The shifts below bring high bits down to where the next multiplication can
    // spread them.
    uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

// A value from -1 to 1.
double noise(uint32_t x, uint32_t y) {
    // The divisor is half of the largest 32-bit value, so hash 0 gives -1 and hash 4294967295
    // gives exactly 1.
    return static_cast<double>(hash(x, y)) / 2147483647.5 - 1.0;
}

// Noise that changes smoothly along x, in lengths of `period` pixels.
double smoothNoise(int x, uint32_t row, int period) {
    // With x = 40 and period 29, cell is 1 and t is 11/29, about 0.38, so the result lies between
    // the noise of cells 1 and 2. x must not be negative, or the remainder would be negative too.
    int cell = x / period;
    double t = static_cast<double>(x % period) / period;
    // Flattens the curve at both ends of a cell, so that neighbouring cells meet without a visible
    // kink.
    t = t * t * (3 - 2 * t);
    return noise(cell, row) * (1 - t) + noise(cell + 1, row) * t;
}

// Brushed steel: each row has its own tone, with long streaks along it and a fine grain.
void drawSteel(IndexedImage& image, int lighter, int darker) {
    // Both end colours count: 16 to 23 gives 8 shades. lighter has to be the lower colour number.
    int shades = darker - lighter + 1;
    for (int y = 0; y < image.height; ++y) {
        double rowTone = noise(7, y);
        for (int x = 0; x < image.width; ++x) {
            // The weights add up to 1, which keeps value between -1 and 1. The row offsets 1000
            // and 5000 make the streaks and the grain read other parts of the hash than the row
            // tone.
            double value =
                0.45 * rowTone + 0.35 * smoothNoise(x, y + 1000, 29) + 0.20 * noise(x, y + 5000);
            // Maps -1 to shade 0 and 1 to the last shade; with 8 shades, a value of 0 gives 3.5,
            // which rounds to 4.
            int shade = static_cast<int>(std::lround((value + 1) / 2 * (shades - 1)));
            image.at(x, y) = static_cast<uint8_t>(lighter + std::clamp(shade, 0, shades - 1));
        }
    }
}

// Both corners belong to the box.
struct Box {
    int x1, y1, x2, y2;
};

// A one-pixel ring around a box: `upper` along the top and left, `lower` along the bottom
// and right; the top-right and bottom-left corners keep the ground.
void drawRing(IndexedImage& image, Box box, uint8_t upper, uint8_t lower) {
    // Pixels outside the image are dropped, because the ring of a recess at the picture's edge
    // lies one pixel beyond it.
    auto put = [&](int x, int y, uint8_t colour) {
        if (image.contains(x, y))
            image.at(x, y) = colour;
    };
    // The two edges are shifted against each other: with x1 = 2 and x2 = 5, the top takes 2 to 4
    // and the bottom 3 to 5. A box of a single pixel draws nothing.
    for (int x = box.x1; x < box.x2; ++x) {
        put(x, box.y1, upper);
        put(x + 1, box.y2, lower);
    }
    for (int y = box.y1; y < box.y2; ++y) {
        put(box.x1, y, upper);
        put(box.x2, y + 1, lower);
    }
}

}  // namespace

IndexedImage drawBackground(const std::filesystem::path& folder) {
    SourceText source(folder / "edback.txt");
    std::optional<IndexedImage> image;
    std::unique_ptr<BitmapFont> font;
    uint8_t bevelShadow = 0;
    uint8_t bevelLight = 0;
    std::optional<uint8_t> textShadow;

    // Reads four words from `first` on as a box within the image, so it may be called only once
    // the size is known.
    auto box = [&](const SourceLine& line, size_t first) {
        Box b{source.integer(line, first, 0, image->width - 1),
              source.integer(line, first + 1, 0, image->height - 1),
              source.integer(line, first + 2, 0, image->width - 1),
              source.integer(line, first + 3, 0, image->height - 1)};
        if (b.x2 < b.x1 || b.y2 < b.y1)
            source.fail(line, "a box goes from its top-left to its bottom-right corner");
        return b;
    };

    for (const SourceLine& line : source.lines()) {
        if (line.isBitmapRow)
            source.fail(line, "no bitmap rows here");
        const std::string& keyword = line.words.at(0);
        if (keyword == "size") {
            // A further size line replaces the picture with a new one filled with colour 0, but
            // keeps the bevel, font and shadow settings.
            image.emplace(source.integer(line, 1, 2, 320), source.integer(line, 2, 1, 200));
            continue;
        }
        if (!image)
            source.fail(line, "the size comes first");
        if (keyword == "steel") {
            drawSteel(*image, source.colour(line, 1), source.colour(line, 2));
        } else if (keyword == "raised") {
            drawRing(*image, box(line, 1), source.colour(line, 5), source.colour(line, 6));
        } else if (keyword == "bevel") {
            bevelShadow = source.colour(line, 1);
            bevelLight = source.colour(line, 2);
        } else if (keyword == "recess") {
            Box inside = box(line, 1);
            for (int y = inside.y1; y <= inside.y2; ++y)
                for (int x = inside.x1; x <= inside.x2; ++x)
                    image->at(x, y) = 0;
            // The ring lies just outside the emptied area. The shadow colour goes along the top
            // and left, which makes the area look sunken; both colours are 0 until a bevel line
            // sets them.
            drawRing(*image, {inside.x1 - 1, inside.y1 - 1, inside.x2 + 1, inside.y2 + 1},
                     bevelShadow, bevelLight);
        } else if (keyword == "ticks") {
            // ticks across Y X_FIRST X_LAST STEP COLOUR, or ticks down X Y_FIRST Y_LAST ...
            bool across = line.words.at(1) == "across";
            if (!across && line.words[1] != "down")
                source.fail(line, "ticks go across or down");
            // `at` is the coordinate that all the ticks share, while `limit` bounds the one that
            // moves, so the two use opposite sides of the image.
            int at = source.integer(line, 2, 0, across ? image->height - 1 : image->width - 1);
            int limit = across ? image->width - 1 : image->height - 1;
            int first = source.integer(line, 3, 0, limit);
            int last = source.integer(line, 4, first, limit);
            int step = source.integer(line, 5, 1, limit + 1);
            uint8_t colour = source.colour(line, 6);
            // From 10 to 50 in steps of 20, this marks 10, 30 and 50; with last = 45 it stops at
            // 30.
            for (int along = first; along <= last; along += step)
                (across ? image->at(along, at) : image->at(at, along)) = colour;
        } else if (keyword == "font") {
            font = std::make_unique<BitmapFont>(folder / line.words.at(1));
        } else if (keyword == "shadow") {
            // Stays in force for the text lines that follow, until another shadow line changes it.
            textShadow = source.colour(line, 1);
        } else if (keyword == "text") {
            if (!font)
                source.fail(line, "a font comes before the text");
            // Words 1 and 2 are the position, so the colours start at word 3 and end at a colon
            // that stands as a word of its own.
            size_t colon = 3;
            while (colon < line.words.size() && line.words[colon] != ":")
                ++colon;
            if (colon == line.words.size())
                source.fail(line, "text X Y COLOURS... : TEXT");
            std::vector<uint8_t> rows;
            for (size_t word = 3; word < colon; ++word)
                rows.push_back(source.colour(line, word));
            int x = source.integer(line, 1, 0, image->width - 1);
            int y = source.integer(line, 2, 0, image->height - 1);
            std::string text = line.textAfter(colon + 1);
            // The shadow is drawn first, one pixel right and down, so that the text covers it
            // where they overlap. It gets as many colours as the text has, all the same.
            if (textShadow)
                font->draw(*image, text, x + 1, y + 1,
                           std::vector<uint8_t>(rows.size(), *textShadow));
            font->draw(*image, text, x, y, rows);
        } else {
            source.fail(line, "unknown keyword " + keyword);
        }
    }
    if (!image)
        source.fail("the picture has no size");
    return *image;
}

}  // namespace qx::pictures
