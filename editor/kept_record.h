#pragma once

#include <string_view>

namespace qx {

class Machine;

// After the level file named name could not take record (a full disk, the file-size
// limit, a failing disk): keeps the level as it would have been, its bytes on the disk and
// the record after them, in the user's data folder, and tells the person where and how to
// put it in place (keepUnsavedFiles). The level file itself is left as the failure left it.
void keepFailedLevelRecord(Machine& machine, std::string_view name, std::string_view record);

}  // namespace qx
