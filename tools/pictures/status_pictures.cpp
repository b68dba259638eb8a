/*
 * Turns each picture line of status.txt into an image in the caller's set. Lines take effect from
 * top to bottom: size, ground, start and rows set values that hold for the pictures below them
 * until changed, and another first word is taken as a picture's name. The first bad line throws,
 * leaving pictures already added in the set.
 */
#include "tools/pictures/status_pictures.h"

#include "tools/pictures/bitmap_font.h"
#include "tools/pictures/source_text.h"

namespace qx::pictures {

void addStatusPictures(const std::filesystem::path& folder, PictureSet& pictures) {
    SourceText source(folder / "status.txt");
    BitmapFont font(folder / "status_font.txt");
    int width = 0;
    int height = 0;
    int start = 0;
    uint8_t ground = 0;
    std::vector<uint8_t> rows;
    for (const SourceLine& line : source.lines()) {
        if (line.isBitmapRow)
            source.fail(line, "no bitmap rows here");
        const std::string& keyword = line.words.at(0);
        if (keyword == "size") {
            width = source.integer(line, 1, 2, 320);
            height = source.integer(line, 2, 1, 200);
        } else if (keyword == "ground") {
            ground = source.colour(line, 1);
        } else if (keyword == "start") {
            start = source.integer(line, 1, 0, 319);
        } else if (keyword == "rows") {
            rows.clear();
            for (size_t word = 1; word < line.words.size(); ++word)
                rows.push_back(source.colour(line, word));
        } else {
            // A width of 0 means no size line has come yet, since size accepts nothing below 2.
            if (width == 0 || static_cast<int>(rows.size()) != font.height())
                source.fail(line, "size and one row colour per letter row come first");
            if (font.height() != height)
                source.fail(line, "the letters fill the picture's rows");
            // For a width of 48 the stated column may be 0 to 47. As the drawn text must end at
            // that same column, it can't run past the right edge.
            int lastColumn = source.integer(line, 1, 0, width - 1);
            std::string text = line.textAfter(2);
            int drawnLast = font.lastColumn(text, start);
            if (drawnLast != lastColumn)
                source.fail(line, "\"" + text + "\" ends at column " + std::to_string(drawnLast) +
                                      ", not " + std::to_string(lastColumn));
            IndexedImage image(width, height, ground);
            font.draw(image, text, start, 0, rows);
            // emplace keeps the existing entry when the name is taken, so a duplicate is reported
            // instead of replacing the earlier picture.
            if (!pictures.emplace(keyword, image).second)
                source.fail(line, "a second picture " + keyword);
        }
    }
}

}  // namespace qx::pictures
