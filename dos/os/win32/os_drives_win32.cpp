// The drive letters of Windows. GetLogicalDrives and GetDriveType only look at how the
// system is set up, never at the disc or card in a drive, so listing them never waits for a
// drive that is not ready (the process fails such reads at once: prepareProcess).
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dos/os/os_drives.h"

namespace qx::os {

std::vector<std::filesystem::path> driveTopFolders() {
    std::vector<std::filesystem::path> drives;
    const DWORD letters = GetLogicalDrives();
    for (int i = 0; i < 26; ++i) {
        if ((letters & (DWORD{1} << i)) == 0)
            continue;
        const std::wstring top = {static_cast<wchar_t>(L'A' + i), L':', L'\\'};
        // A letter whose drive has gone since GetLogicalDrives looked.
        if (GetDriveTypeW(top.c_str()) == DRIVE_NO_ROOT_DIR)
            continue;
        drives.emplace_back(top);
    }
    return drives;
}

}  // namespace qx::os
