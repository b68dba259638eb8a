#pragma once

#include <windows.h>

#include <string>

#include "dos/os/os_files.h"

// What the Windows implementation files of the seam share; nothing else includes it.
namespace qx::os {

// The handle inside a File.
struct FileAccess {
    // A closed File holds what INVALID_HANDLE_VALUE is, (HANDLE)-1.
    static_assert(File::kClosed == -1);
    static HANDLE handle(const File& file) { return reinterpret_cast<HANDLE>(file.handle_); }
    static void adopt(File& file, HANDLE handle) {
        file.handle_ = reinterpret_cast<intptr_t>(handle);
    }
    static HANDLE release(File& file) {
        HANDLE handle = reinterpret_cast<HANDLE>(file.handle_);
        file.handle_ = File::kClosed;
        return handle;
    }
};

// Not named by MinGW's headers.
inline constexpr DWORD kErrorDiskQuotaExceeded = 1295;

// The largest block one ReadFile or WriteFile call is given.
inline constexpr DWORD kMaxTransfer = 1u << 30;

// Every handle may be read, written and renamed by others meanwhile, as on POSIX systems:
// the game or a second editor may look at a level while it is being written.
inline constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The DOS error of the last failed call.
int lastError(int fallback);

// A handle opened on a device (a name such as CON or NUL.QX1) rather than a file on a disk.
bool onDisk(HANDLE handle);

// The system's own words for an error, in UTF-8.
std::string systemMessage(unsigned long error);

// The console handler that lets a Ctrl+C or Ctrl+Break wait until a save has finished.
BOOL WINAPI waitForSave(DWORD event);

}  // namespace qx::os
