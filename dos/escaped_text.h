#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qx {

// At most maxLength characters of text that a person can be shown safely: printable ASCII
// as it is, a backslash as "\\", every other byte (control characters, terminal escapes,
// bytes of other code pages) as "\xNN"; "..." when text was longer.
std::string escapedExcerpt(std::string_view text, size_t maxLength = 60);

}  // namespace qx
