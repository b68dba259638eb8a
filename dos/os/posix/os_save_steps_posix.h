#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "dos/os/file_failure.h"

// What the POSIX steps of the writers (os_save_steps_posix.cpp, os_save_posix.cpp,
// os_save_web.cpp) share; nothing else includes it.
namespace qx::os {

// A failure of the system call that set error, or of the one that set errno.
FileFailure systemFailure(int error, int fallback);
FileFailure lastFailure(int fallback);

// Creates a new file of this process in folder, named prefix, the process id, a dash and the
// part that part() gives, with exclusive create and no-follow: a file or link at the name is
// never opened, another name is tried. Gives the descriptor, or -1 with errno set.
int createOwnFile(const std::filesystem::path& folder, std::string_view prefix, mode_t permissions,
                  std::filesystem::path& path, std::string (*part)());

}  // namespace qx::os
