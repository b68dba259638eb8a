#pragma once

#include <string>
#include <string_view>

namespace qx {

// The record whose lines end a level file's text (its last bytes, whole lines), in words,
// as the title tells what undo takes back: "brick kind A1", "brick at (25, 10)", "start
// position of player 1", "start of player 2 begun". Empty when its end is no record the
// editor writes.
std::string recordNameAtEnd(std::string_view text);

}  // namespace qx
