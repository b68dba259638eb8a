#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tools/pictures/indexed_image.h"

namespace qx::pictures {

// A blocky bitmap font read from a source file:
//   height H
//   space ADVANCE
//   glyph CHARACTER gap G      followed by H bitmap rows, '#' for ink, '.' for ground
// Every glyph is as wide as its rows; after it come G blank columns before the next glyph.
class BitmapFont {
  public:
    explicit BitmapFont(const std::filesystem::path& path);

    int height() const { return height_; }

    // The column of the last ink pixel when text starts at column x, or x - 1 for no ink.
    int lastColumn(std::string_view text, int x) const;

    // Draws text with its top-left at (x, y); each pixel row r of the ink takes
    // rowColours[r], the ground is left as it is.
    void draw(IndexedImage& image, std::string_view text, int x, int y,
              const std::vector<uint8_t>& rowColours) const;

  private:
    struct Glyph {
        int width = 0;
        int gap = 0;
        std::vector<std::string> rows;
    };

    const Glyph& glyph(char character) const;

    std::filesystem::path path_;
    int height_ = 0;
    int spaceAdvance_ = 0;
    std::map<char, Glyph> glyphs_;
};

}  // namespace qx::pictures
