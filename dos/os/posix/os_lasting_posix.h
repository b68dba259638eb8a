#pragma once

#include <filesystem>

// Where the POSIX file services differ by where the files last, for the implementation
// files of the seam only: a disk keeps each change itself; in a browser the files live in
// the page's memory file system and each finished change is handed to the game folder.
namespace qx::os {

// Makes the removal of the file at path last: nothing more on a disk; in a browser the
// game folder forgets the file before this returns. Gives 0 or a DOS error code.
int keepRemoval(const std::filesystem::path& path);

}  // namespace qx::os
