/*
 * Names a record by its shape: the text is cut into lines, and their number and form decide
 * between a brick kind, a start's head line, a brick and a start's place with direction. Text of
 * another shape gives an empty name.
 */
#include "editor/record_names.h"

#include <algorithm>
#include <vector>

namespace qx {
namespace {

bool allDigits(std::string_view text) {
    // all_of holds for an empty range, so a blank line would pass as a number without the first
    // test.
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string kindName(std::string_view code) {
    // Tested before the single digits, or black would be named A0. Code 4 gives A4, and 23 gives
    // C3.
    if (code == "0")
        return "brick kind black";
    if (code.size() == 1)
        return "brick kind A" + std::string(code);
    if (code.size() == 2 && (code[0] == '1' || code[0] == '2'))
        return std::string("brick kind ") + (code[0] == '1' ? 'B' : 'C') + code[1];
    return {};
}

}  // namespace

std::string takenBackRecordName(std::string_view record, int headPlayer) {
    std::vector<std::string_view> lines;
    while (!record.empty()) {
        const size_t end = record.find("\r\n");
        // Refuses a last line without its line end, and text left over after three lines.
        if (end == std::string_view::npos || lines.size() == 3)
            return {};
        lines.push_back(record.substr(0, end));
        record.remove_prefix(end + 2);
    }
    if (lines.size() == 1 && lines[0].starts_with("#"))
        return kindName(lines[0].substr(1));
    if (lines.size() == 1 && (lines[0] == "$1" || lines[0] == "$2"))
        return "start of player " + std::string(1, lines[0][1]) + " begun";
    if (lines.size() == 2 && allDigits(lines[0]) && allDigits(lines[1]))
        return "brick at (" + std::string(lines[0]) + ", " + std::string(lines[1]) + ")";
    if (lines.size() == 3 && allDigits(lines[0]) && allDigits(lines[1]) &&
        (lines[2] == "n" || lines[2] == "s" || lines[2] == "e" || lines[2] == "w") &&
        (headPlayer == 1 || headPlayer == 2))
        return "start position of player " + std::to_string(headPlayer);
    return {};
}

}  // namespace qx
