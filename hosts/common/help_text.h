#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qx {

// The hosts' help key, and how long after a program's start the title names it.
inline constexpr std::string_view kHelpKey = "Ctrl+/";
inline constexpr uint64_t kHelpHintNs = 10'000'000'000;

// The help a window or a page shows over the picture on its help key: the keys and the
// mouse that a program's host adds beside the DOS program's own keys, for the program
// named ("qxeditor", "qxsetup"), in lines of at most 48 ASCII characters. helpKey names the
// host's help key ("Ctrl+/").
std::vector<std::string> helpLines(std::string_view programName, std::string_view helpKey);

// How the title names the help key in a program's first seconds: "Ctrl+/: help".
std::string helpHint(std::string_view helpKey);

}  // namespace qx
