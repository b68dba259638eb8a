#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace qx {

// Exit codes of qxlevel.
inline constexpr int kLevelToolOk = 0;
inline constexpr int kLevelToolProblems = 1;  // a level has problems (check, render, info)
inline constexpr int kLevelToolTrouble = 2;   // a usage error, or input that cannot be read

// The whole of qxlevel: render, check or info on the level files named in args (the words
// after the program's name), in the current folder of the process. Results go to out,
// messages to err.
int runLevelTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The lines of qxlevel's usage, each ended by a line end.
std::string_view levelToolUsage();

}  // namespace qx
