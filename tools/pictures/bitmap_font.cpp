/*
 * Loads a font of '#' and '.' rows from a text source, then measures and draws text with it. The
 * constructor does the parsing and the checks, so that later calls can index the stored rows
 * directly. Measuring and drawing move x by the same rule, which lets a caller find where the ink
 * will end before it draws. Both throw on a character the font lacks.
 */
#include "tools/pictures/bitmap_font.h"

#include <algorithm>
#include <stdexcept>

#include "tools/pictures/source_text.h"

namespace qx::pictures {

BitmapFont::BitmapFont(const std::filesystem::path& path) : path_(path) {
    SourceText source(path);
    const auto& lines = source.lines();
    for (size_t i = 0; i < lines.size(); ++i) {
        const SourceLine& line = lines[i];
        if (line.isBitmapRow)
            source.fail(line, "a bitmap row outside a glyph");
        const std::string& keyword = line.words.at(0);
        if (keyword == "height") {
            height_ = source.integer(line, 1, 1, 64);
        } else if (keyword == "space") {
            spaceAdvance_ = source.integer(line, 1, 1, 64);
        } else if (keyword == "glyph") {
            // The row loop below counts up to height_, and rows.front() after it needs at least
            // one row, so a glyph can't be read while the height is still 0.
            if (height_ == 0)
                source.fail(line, "the height comes before the glyphs");
            if (line.words.size() != 4 || line.words[1].size() != 1 || line.words[2] != "gap")
                source.fail(line, "a glyph line is: glyph CHARACTER gap G");
            char character = line.words[1][0];
            Glyph glyph;
            glyph.gap = source.integer(line, 3, 0, 16);
            for (int row = 0; row < height_; ++row) {
                if (i + 1 >= lines.size() || !lines[i + 1].isBitmapRow)
                    source.fail(line, "the glyph has fewer rows than the font's height");
                // Moves the outer index too, so the rows are consumed here: with height 8 and the
                // glyph line at index 2, i ends at 10 and the outer loop goes on at 11.
                const SourceLine& bitmap = lines[++i];
                if (bitmap.bitmapRow.find_first_not_of("#.") != std::string::npos)
                    source.fail(bitmap, "a glyph row holds only '#' and '.'");
                if (row > 0 && bitmap.bitmapRow.size() != glyph.rows.front().size())
                    source.fail(bitmap, "the rows of a glyph have one width");
                glyph.rows.push_back(bitmap.bitmapRow);
            }
            glyph.width = static_cast<int>(glyph.rows.front().size());
            // emplace leaves an existing entry alone and reports false, which is how a repeated
            // character is noticed.
            if (!glyphs_.emplace(character, glyph).second)
                source.fail(line, std::string("a second glyph for ") + character);
        } else {
            source.fail(line, "unknown keyword " + keyword);
        }
    }
    // Zero means the keyword never came, as both values are read with a minimum of 1.
    if (height_ == 0 || spaceAdvance_ == 0)
        source.fail("the font needs a height and a space advance");
}

const BitmapFont::Glyph& BitmapFont::glyph(char character) const {
    auto found = glyphs_.find(character);
    if (found == glyphs_.end())
        throw std::runtime_error(path_.string() + ": no glyph for '" + character + "'");
    return found->second;
}

int BitmapFont::lastColumn(std::string_view text, int x) const {
    // Starting one column left of the text gives x - 1 when nothing has ink, as for an empty text
    // or one of spaces.
    int last = x - 1;
    for (char character : text) {
        if (character == ' ') {
            x += spaceAdvance_;
            continue;
        }
        const Glyph& g = glyph(character);
        for (const std::string& row : g.rows) {
            // Rows of a glyph may end at different columns, so the maximum counts. At x = 10 the
            // rows "#.." and "##." give 10 and 11, so last becomes 11; blank columns at the right
            // and the gap don't count.
            size_t ink = row.find_last_of('#');
            if (ink != std::string::npos)
                last = std::max(last, x + static_cast<int>(ink));
        }
        x += g.width + g.gap;
    }
    return last;
}

void BitmapFont::draw(IndexedImage& image, std::string_view text, int x, int y,
                      const std::vector<uint8_t>& rowColours) const {
    if (static_cast<int>(rowColours.size()) != height_)
        throw std::runtime_error(path_.string() + ": text needs one colour per pixel row");
    for (char character : text) {
        // Spaces are handled before the lookup, so the font needs no glyph for them.
        if (character == ' ') {
            x += spaceAdvance_;
            continue;
        }
        const Glyph& g = glyph(character);
        for (int row = 0; row < height_; ++row) {
            for (int column = 0; column < g.width; ++column) {
                if (g.rows[row][column] != '#')
                    continue;
                // Only ink is tested, so ground and gaps may reach past the picture's edge. Pixels
                // drawn before the throw stay in the image.
                if (!image.contains(x + column, y + row))
                    throw std::runtime_error("text \"" + std::string(text) +
                                             "\" does not fit its picture");
                image.at(x + column, y + row) = rowColours[row];
            }
        }
        x += g.width + g.gap;
    }
}

}  // namespace qx::pictures
