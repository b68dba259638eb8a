#pragma once

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "dos/dos_errors.h"
#include "dos/file_failure.h"
#include "dos/os_files_win32.h"

// What the Windows writers of the seam (os_save_win32.cpp, os_record_file_win32.cpp) share;
// nothing else includes it.
namespace qx::os {

// The start of the names of a save's temporary files, as Windows spells names.
extern const std::wstring kTemporaryPrefix;
// The start of the name of the copy of the old bytes an in-place save keeps while it writes.
extern const std::wstring kKeptCopyPrefix;

// A failure of a Windows call, or of the last one; a refusal by the seam's own rules.
FileFailure systemFailure(DWORD error, int fallback);
FileFailure lastFailure(int fallback);
FileFailure refused(std::string_view reason, int dosError = kErrorAccessDenied);

// Holds back a console's Ctrl+C, Ctrl+Break and closing until the matching release; nests.
void holdBreaks();
void releaseBreaks();

// Creates a new file for writing; an existing one is refused with 80 and a device with 5.
int createNew(const std::filesystem::path& path, File& file);

// True when the user may open the file at path for writing, as Windows decides it for this
// program: neither read-only nor denied by its permissions nor held by another program that
// lets nobody write it.
bool mayWrite(const std::filesystem::path& path);

// True when the entry at path is a link (a symbolic link, a junction, or what Wine shows of
// a POSIX link) rather than a file of its folder: what it leads to is somewhere else.
bool isLink(const std::filesystem::path& path, DWORD attributes);

// Removes the temporary files that saves of processes no longer running left in folder,
// the first time this run saves there.
void removeLeftovers(const std::filesystem::path& folder);

// Creates a new file of this process in folder, named prefix, the process id, a dash, a
// random part and tail; a file planted at the name is never opened, another name is tried.
int createOwnFile(const std::filesystem::path& folder, const std::wstring& prefix, File& file,
                  std::filesystem::path& path, const std::wstring& tail = {});

// Writes all of bytes where the handle's position is; ERROR_SUCCESS or the error.
DWORD writeFully(HANDLE handle, std::string_view bytes);

bool seekTo(HANDLE handle, int64_t offset);

// Writes bytes from the start of the file and makes them all of it, on the disk.
DWORD rewriteWhole(HANDLE handle, std::string_view bytes);

}  // namespace qx::os
