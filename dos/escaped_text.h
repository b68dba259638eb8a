#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace qx {

// At most maxLength characters of text that a person can be shown safely: printable ASCII
// as it is, a backslash as "\\", every other byte (control characters, terminal escapes,
// bytes of other code pages) as "\xNN"; "..." when text was longer.
std::string escapedExcerpt(std::string_view text, size_t maxLength = 60);

// All of text, escaped as escapedExcerpt escapes it: how every name, argument and
// environment value is shown, so that none can put its own bytes on a terminal.
std::string escapedText(std::string_view text);

// A path, as escapedText shows its UTF-8 spelling.
std::string escapedPath(const std::filesystem::path& path);

}  // namespace qx
