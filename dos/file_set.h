#pragma once

#include <string>
#include <vector>

namespace qx {

class Machine;

// A file of the current directory, named as the program names it, and all its bytes.
struct NamedBytes {
    std::string name;
    std::string bytes;
};

// Saves files of the current directory as one set: all of them get their new bytes, or,
// after any failure, none does and nothing of the save is left behind (os::saveFileSet).
// A name that exists in another case keeps its spelling. A failure ends the program with
// the run-time error of the file that failed, named as the program names it.
void saveFileSet(Machine& machine, const std::vector<NamedBytes>& files);

}  // namespace qx
