#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qx::os {

// The start of the names of a save's temporary files: the prefix, the saving process's id,
// a dash and a random part. The id tells a dead save's leftovers from the work of a save
// still running. The same on every system.
inline constexpr std::string_view kSaveFilePrefix = ".qxtools-save-";

// The process id in a temporary file's name, or 0 when the name is not one. Names come as
// the system spells them: narrow on POSIX, wide on Windows.
template <typename Char>
uint32_t saverOf(std::basic_string_view<Char> name) {
    if (name.size() < kSaveFilePrefix.size())
        return 0;
    for (size_t i = 0; i < kSaveFilePrefix.size(); ++i) {
        if (name[i] != static_cast<Char>(kSaveFilePrefix[i]))
            return 0;
    }
    name.remove_prefix(kSaveFilePrefix.size());
    size_t dash = name.find(static_cast<Char>('-'));
    if (dash == 0 || dash == std::basic_string_view<Char>::npos || dash > 9)
        return 0;
    uint32_t pid = 0;
    for (Char c : name.substr(0, dash)) {
        if (c < static_cast<Char>('0') || c > static_cast<Char>('9'))
            return 0;
        pid = pid * 10 + static_cast<uint32_t>(c - static_cast<Char>('0'));
    }
    return pid;
}

}  // namespace qx::os
