#pragma once

#include <filesystem>

#include "dos/os/file_failure.h"

// The lasting side of the browser's file services, for the implementation files of the
// seam only. The programs work on a folder of the page's memory file system, which the page
// filled from the game folder (a folder the user picked, or the browser's own storage);
// each change is handed to that storage here and has reached it when the call returns.
namespace qx::os {

// Stores the whole file at path (in the program's folder) in the game folder.
FileFailure storeInGameFolder(const std::filesystem::path& path);

// Removes the file at path from the game folder.
FileFailure forgetInGameFolder(const std::filesystem::path& path);

}  // namespace qx::os
