#pragma once

#include <string>
#include <string_view>

namespace qx {

// A record undo took back (its lines, each with its line end), in words, as the title tells
// it: "brick kind A1", "brick at (25, 10)", "start position of player 1", "start of player
// 2 begun". A start position's place and direction follow its head line, which undo leaves
// in the file: headPlayer is the player that head names. Empty when record is no record the
// editor writes.
std::string takenBackRecordName(std::string_view record, int headPlayer);

}  // namespace qx
