#pragma once

#include <filesystem>
#include <vector>

namespace qx::os {

// The top folders of the system's drives ("C:\", "D:\"), in the order of their letters, for
// a chooser to move between them. A drive is listed whether or not it is ready (an empty
// card reader is one), and none of them is read: a chooser learns whether one can be read
// when it is entered. Empty where the file system has one top only ("/").
std::vector<std::filesystem::path> driveTopFolders();

}  // namespace qx::os
