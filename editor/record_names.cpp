#include "editor/record_names.h"

#include <algorithm>
#include <vector>

namespace qx {
namespace {

bool allDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string kindName(std::string_view code) {
    if (code == "0")
        return "brick kind black";
    if (code.size() == 1)
        return "brick kind A" + std::string(code);
    if (code.size() == 2 && (code[0] == '1' || code[0] == '2'))
        return std::string("brick kind ") + (code[0] == '1' ? 'B' : 'C') + code[1];
    return {};
}

}  // namespace

std::string recordNameAtEnd(std::string_view text) {
    std::vector<std::string_view> lines;
    while (text.ends_with("\r\n") && lines.size() < 4) {
        text.remove_suffix(2);
        const size_t start = text.rfind('\n');
        const size_t from = start == std::string_view::npos ? 0 : start + 1;
        lines.insert(lines.begin(), text.substr(from));
        text = text.substr(0, from);
    }
    if (lines.empty())
        return {};
    const std::string_view last = lines.back();
    if (last.starts_with("#"))
        return kindName(last.substr(1));
    if (last == "$1" || last == "$2")
        return "start of player " + std::string(1, last[1]) + " begun";
    if ((last == "n" || last == "s" || last == "e" || last == "w") && lines.size() == 4 &&
        (lines[0] == "$1" || lines[0] == "$2"))
        return "start position of player " + std::string(1, lines[0][1]);
    if (allDigits(last) && lines.size() >= 2 && allDigits(lines[lines.size() - 2]))
        return "brick at (" + std::string(lines[lines.size() - 2]) + ", " + std::string(last) + ")";
    return {};
}

}  // namespace qx
