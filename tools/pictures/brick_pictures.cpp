/*
 * Turns the sections of bricks.txt into indexed pictures, with one pixel for each pattern
 * character. Lines gather in a single open section, which is painted when the next section starts
 * or the input ends. A picture section gives one image, while a set gives one for each brick
 * colour by painting the same pattern with different colour maps. The order of lines matters
 * within a section, since a colour line is read against the legend in force at that point.
 */
#include "tools/pictures/brick_pictures.h"

#include <array>
#include <optional>

#include "tools/pictures/source_text.h"

namespace qx::pictures {

namespace {

constexpr int kBrickColours = 7;

// One "set" or "picture" section while it is read.
struct Section {
    std::string name;
    bool isSet = false;
    // Points into the lines being read, for error messages, so those lines must outlive the
    // section.
    const SourceLine* start = nullptr;
    std::vector<std::string> pattern;
    std::array<std::optional<uint8_t>, 256> fixed{};
    std::string legend;
    // The outer optional tells whether the colour's line was seen, the inner one whether that line
    // gives the character a colour. Index 0 holds colour 1.
    std::array<std::optional<std::array<std::optional<uint8_t>, 256>>, kBrickColours> colours{};
};

// Expects a pattern that isn't empty and has rows of one width, as the size comes from the first
// row; finish and the reading loop see to that.
IndexedImage paint(const SourceText& source, const Section& section,
                   const std::array<std::optional<uint8_t>, 256>& perColour) {
    int height = static_cast<int>(section.pattern.size());
    int width = static_cast<int>(section.pattern.front().size());
    IndexedImage image(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Plain char may be signed, so the cast keeps bytes above 127 from becoming negative
            // indexes.
            auto character = static_cast<uint8_t>(section.pattern[y][x]);
            std::optional<uint8_t> colour = perColour[character];
            // The map of the brick colour wins over a fixed colour for the same character, which
            // serves only as the fallback.
            if (!colour)
                colour = section.fixed[character];
            if (!colour)
                source.fail(*section.start, section.name + ": no colour for '" +
                                                static_cast<char>(character) + "'");
            image.at(x, y) = *colour;
        }
    }
    return image;
}

void finish(const SourceText& source, const Section& section, PictureSet& pictures) {
    if (section.pattern.empty())
        source.fail(*section.start, section.name + " has no pattern");
    auto add = [&](const std::string& name, IndexedImage image) {
        if (!pictures.emplace(name, std::move(image)).second)
            source.fail(*section.start, "a second picture " + name);
    };
    if (!section.isSet) {
        // With an empty map every character has to get its colour from a fixed line.
        add(section.name, paint(source, section, {}));
        return;
    }
    // A set named "wall" gives wall1 to wall7. A missing colour is reported when its turn comes,
    // after the pictures before it were added.
    for (int colour = 0; colour < kBrickColours; ++colour) {
        if (!section.colours[colour])
            source.fail(*section.start,
                        section.name + " lacks colour " + std::to_string(colour + 1));
        add(section.name + std::to_string(colour + 1),
            paint(source, section, *section.colours[colour]));
    }
}

}  // namespace

void addBrickPictures(const std::filesystem::path& folder, PictureSet& pictures) {
    SourceText source(folder / "bricks.txt");
    std::optional<Section> section;
    bool readingPattern = false;
    for (const SourceLine& line : source.lines()) {
        if (line.isBitmapRow) {
            if (!section || !readingPattern)
                source.fail(line, "a pattern row outside a pattern");
            if (!section->pattern.empty() &&
                line.bitmapRow.size() != section->pattern.front().size())
                source.fail(line, "the rows of a pattern have one width");
            section->pattern.push_back(line.bitmapRow);
            continue;
        }
        // Whatever the keyword, it ends the run of pattern rows; only a pattern line opens one
        // again. A second pattern line in the same section adds its rows below the earlier ones.
        readingPattern = false;
        const std::string& keyword = line.words.at(0);
        if (keyword == "set" || keyword == "picture") {
            // The section before is complete only now, and must be painted before emplace below
            // replaces it with an empty one.
            if (section)
                finish(source, *section, pictures);
            if (line.words.size() != 2)
                source.fail(line, keyword + " takes one name");
            section.emplace();
            section->name = line.words[1];
            section->isSet = keyword == "set";
            section->start = &line;
            continue;
        }
        if (!section)
            source.fail(line, keyword + " outside a set or picture");
        if (keyword == "pattern") {
            readingPattern = true;
        } else if (keyword == "fixed") {
            if (line.words.size() != 3 || line.words[1].size() != 1)
                source.fail(line, "fixed takes one character and a colour");
            section->fixed[static_cast<uint8_t>(line.words[1][0])] = source.colour(line, 2);
        } else if (keyword == "legend") {
            // A later legend replaces the earlier one, but colour maps already stored keep the
            // characters they were built with.
            section->legend.clear();
            for (size_t word = 1; word < line.words.size(); ++word) {
                if (line.words[word].size() != 1)
                    source.fail(line, "a legend lists single characters");
                section->legend += line.words[word];
            }
        } else if (keyword == "colour") {
            if (!section->isSet)
                source.fail(line, "colour lines belong to a set");
            int colour = source.integer(line, 1, 1, kBrickColours);
            // The 2 stands for the keyword and the colour number. With the legend "a b", the line
            // "colour 3 5 6" has four words: 'a' takes word 2, 'b' takes word 3, and the map goes
            // to index 2.
            if (line.words.size() != section->legend.size() + 2)
                source.fail(line, "one colour per legend column");
            std::array<std::optional<uint8_t>, 256> map{};
            for (size_t i = 0; i < section->legend.size(); ++i)
                map[static_cast<uint8_t>(section->legend[i])] = source.colour(line, i + 2);
            section->colours[colour - 1] = map;
        } else {
            source.fail(line, "unknown keyword " + keyword);
        }
    }
    // No keyword follows the last section to trigger its painting; without any section nothing is
    // added.
    if (section)
        finish(source, *section, pictures);
}

}  // namespace qx::pictures
