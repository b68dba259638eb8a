#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qx::os {

// The start of the names of a save's temporary files: the prefix, the saving process's id,
// a dash and a random part. The id tells a dead save's leftovers from the work of a save
// still running. The same on every system.
inline constexpr std::string_view kSaveFilePrefix = ".qxtools-save-";

// The start of the names of kept copies (.qxtools-kept-PID-RANDOM-NAME): the old bytes of a
// file kept while they are written over or cut back, named after the file they keep.
inline constexpr std::string_view kKeptCopyPrefix = ".qxtools-kept-";

// The process id in the name of a file a save made (a temporary file with prefix
// kSaveFilePrefix, a kept copy with kKeptCopyPrefix), or 0 when the name is not one. Names
// come as the system spells them: narrow on POSIX, wide on Windows.
template <typename Char>
uint32_t saverOf(std::basic_string_view<Char> name, std::string_view prefix = kSaveFilePrefix) {
    if (name.size() < prefix.size())
        return 0;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (name[i] != static_cast<Char>(prefix[i]))
            return 0;
    }
    name.remove_prefix(prefix.size());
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

// Whether name is a kept copy of the file named file: kKeptCopyPrefix, the process id and
// random part, a dash, and the file's name as it was cut to fit (at most 100 characters).
template <typename Char>
bool keepsFile(std::basic_string_view<Char> name, std::basic_string_view<Char> file) {
    file = file.substr(0, 100);
    if (saverOf(name, kKeptCopyPrefix) == 0 || name.size() <= file.size())
        return false;
    return name.substr(name.size() - file.size()) == file &&
           name[name.size() - file.size() - 1] == static_cast<Char>('-') &&
           name.substr(kKeptCopyPrefix.size()).find(static_cast<Char>('-')) <
               name.size() - file.size() - 1 - kKeptCopyPrefix.size();
}

}  // namespace qx::os
