#pragma once

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "dos/os/file_failure.h"
#include "dos/os/win32/os_files_win32.h"

// The Windows helpers beneath the steps of the writers (os_save_win32.cpp); nothing else
// includes it.
namespace qx::os {

// The start of the names of a save's temporary files, as Windows spells names.
extern const std::wstring kTemporaryPrefix;

// A failure of a Windows call, or of the last one.
FileFailure systemFailure(DWORD error, int fallback);
FileFailure lastFailure(int fallback);

// Creates a new file for writing; an existing one is refused with 80 and a device with 5.
int createNew(const std::filesystem::path& path, File& file);

// True when the entry at path is a link (a symbolic link, a junction, or what Wine shows of
// a POSIX link) rather than a file of its folder: what it leads to is somewhere else.
bool isLink(const std::filesystem::path& path, DWORD attributes);

// Creates a new file of this process in folder, named prefix, the process id, a dash and a
// random part; a file planted at the name is never opened, another name is tried.
int createOwnFile(const std::filesystem::path& folder, const std::wstring& prefix, File& file,
                  std::filesystem::path& path);

// Writes all of bytes where the handle's position is; ERROR_SUCCESS or the error.
DWORD writeFully(HANDLE handle, std::string_view bytes);

bool seekTo(HANDLE handle, int64_t offset);

}  // namespace qx::os
