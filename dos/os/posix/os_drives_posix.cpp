// On POSIX systems and in a browser every folder hangs below the one "/": no drives.
#include <filesystem>
#include <vector>

#include "dos/os/os_drives.h"

namespace qx::os {

std::vector<std::filesystem::path> driveTopFolders() {
    return {};
}

}  // namespace qx::os
