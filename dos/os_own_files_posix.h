#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "dos/dos_errors.h"
#include "dos/file_failure.h"

// What the POSIX writers of the seam (os_save_posix.cpp, os_record_file_posix.cpp) share;
// nothing else includes it.
namespace qx::os {

// A failure of the system call that set error, or of the one that set errno.
FileFailure systemFailure(int error, int fallback);
FileFailure lastFailure(int fallback);
// A refusal by the seam's own rules.
FileFailure refused(std::string_view reason, int dosError = kErrorAccessDenied);

// DOS has one "read-only" attribute: a file nobody may write, not even the superuser.
bool readOnly(const struct stat& status);
bool sameFile(const struct stat& a, const struct stat& b);

// Holds back every signal of the calling thread until the matching release; nests.
void holdSignals();
void releaseSignals();

// Creates a new file of this process in folder, named prefix, the process id, a dash, a
// random part and tail, with exclusive create and no-follow: a planted file or link at the
// name is never opened, another name is tried. Gives the descriptor, or -1 with errno set.
int createOwnFile(const std::filesystem::path& folder, std::string_view prefix, mode_t permissions,
                  std::filesystem::path& path, std::string_view tail = {});

// Removes the temporary files that saves of processes no longer running left in folder (a
// save killed outright cannot remove its own), the first time this run saves there. Files of
// running processes, whoever they belong to, and anything that is not an ordinary file stay.
void removeLeftovers(const std::filesystem::path& folder);

// Makes a rename in folder durable.
void flushFolder(const std::filesystem::path& folder);

// Writes all of bytes, at offset or (offset -1) where the file's position is; 0 or errno.
int writeFully(int fd, std::string_view bytes, int64_t offset);

// Moves from to the name to, which must be free: a file that took it meanwhile is never
// replaced (EEXIST). 0, or -1 with errno set.
int moveToFreeName(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace qx::os
