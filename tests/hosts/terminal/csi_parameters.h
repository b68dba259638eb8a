#pragma once

#include <charconv>
#include <string_view>
#include <vector>

namespace qx::test {

// The numbers of a CSI sequence's parameter text ("38;2;1;2;3"); an empty field is 0.
inline std::vector<int> csiParameters(std::string_view text) {
    std::vector<int> values;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string_view::npos)
            end = text.size();
        int value = 0;
        std::from_chars(text.data() + start, text.data() + end, value);
        values.push_back(value);
        start = end + 1;
    }
    return values;
}

}  // namespace qx::test
