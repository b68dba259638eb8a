#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qx::pictures {

// One meaningful line of a picture source: its words, or, for a bitmap row written between
// bars ("|##..##|"), the characters between them.
struct SourceLine {
    int number = 0;
    std::vector<std::string> words;
    bool isBitmapRow = false;
    std::string bitmapRow;
    // The trimmed text of the line.
    std::string raw;
    // The text after the first count words, trimmed: free text such as "SET DIRECTION...".
    std::string textAfter(size_t count) const;
};

// A picture source file read line by line. Blank lines and lines whose first character
// other than spaces is '#' are skipped, and so is the rest of a line from " #" on; a bitmap
// row starts and ends with '|'.
class SourceText {
  public:
    explicit SourceText(const std::filesystem::path& path);

    const std::vector<SourceLine>& lines() const { return lines_; }
    const std::filesystem::path& path() const { return path_; }

    // Throws a std::runtime_error naming the file and line.
    [[noreturn]] void fail(const SourceLine& line, std::string_view message) const;
    [[noreturn]] void fail(std::string_view message) const;

    int integer(const SourceLine& line, size_t word, int low, int high) const;
    uint8_t colour(const SourceLine& line, size_t word) const {
        return static_cast<uint8_t>(integer(line, word, 0, 255));
    }

  private:
    std::filesystem::path path_;
    std::vector<SourceLine> lines_;
};

}  // namespace qx::pictures
