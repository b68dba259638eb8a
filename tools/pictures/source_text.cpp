/*
 * Reads a picture description into numbered, trimmed lines, already split into words. The
 * constructor does all the reading. Numbers are checked later, when a caller asks integer for a
 * word, so each keyword can set its own range. Format errors end in fail, which throws with the
 * path and line number in front.
 */
#include "tools/pictures/source_text.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace qx::pictures {

namespace {

// The result is a view into the caller's text and lives no longer than it. Dropping '\r' makes
// lines with CRLF endings read like the others.
std::string_view trim(std::string_view text) {
    size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

}  // namespace

// Works on raw rather than words so that spacing inside the text survives: "A 10 UP  TO" with
// count 2 gives "UP  TO". With too few words the result is empty.
std::string SourceLine::textAfter(size_t count) const {
    std::string_view rest = trim(raw);
    for (size_t word = 0; word < count; ++word) {
        size_t end = rest.find_first_of(" \t");
        rest = end == std::string_view::npos ? std::string_view{} : trim(rest.substr(end));
    }
    return std::string(rest);
}

SourceText::SourceText(const std::filesystem::path& path) : path_(path) {
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error(path.string() + ": cannot be read");
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
        // Counted before anything is skipped, so messages give the line's real place in the file.
        ++number;
        std::string_view content = trim(text);
        if (content.empty() || content.front() == '#')
            continue;
        SourceLine line;
        line.number = number;
        line.raw = std::string(content);
        // Tested before the comment search, because '#' is an ordinary character in a row: "|. #|"
        // must not be cut.
        if (content.front() == '|') {
            // A lone "|" is its own first and last character, so the length is checked too; "||"
            // passes as an empty row.
            if (content.size() < 2 || content.back() != '|')
                fail(line, "a bitmap row ends with '|'");
            line.isBitmapRow = true;
            line.bitmapRow = std::string(content.substr(1, content.size() - 2));
        } else {
            // A comment may also end a line: " # ...".
            size_t comment = content.find(" #");
            if (comment == std::string_view::npos)
                comment = content.find("\t#");
            if (comment != std::string_view::npos)
                content = trim(content.substr(0, comment));
            // Replaces the text stored above, so that textAfter doesn't return the comment.
            line.raw = std::string(content);
            std::istringstream words{std::string(content)};
            for (std::string word; words >> word;)
                line.words.push_back(word);
        }
        lines_.push_back(std::move(line));
    }
}

void SourceText::fail(const SourceLine& line, std::string_view message) const {
    throw std::runtime_error(path_.string() + ":" + std::to_string(line.number) + ": " +
                             std::string(message));
}

void SourceText::fail(std::string_view message) const {
    throw std::runtime_error(path_.string() + ": " + std::string(message));
}

int SourceText::integer(const SourceLine& line, size_t word, int low, int high) const {
    if (word >= line.words.size())
        fail(line, "a number is missing");
    const std::string& text = line.words[word];
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops quietly at the first character it can't use, so "12x" yields 12 and only
    // the end check rejects it. A value too large for int sets error.
    if (error != std::errc{} || end != text.data() + text.size())
        fail(line, "\"" + text + "\" is not a number");
    if (value < low || value > high)
        fail(line, text + " is not within " + std::to_string(low) + " to " + std::to_string(high));
    return value;
}

}  // namespace qx::pictures
