#pragma once

#include "dos/os/os_files.h"

namespace qx::os {

// The descriptor inside a File, for the POSIX implementation files of the seam only.
struct FileAccess {
    static int fd(const File& file) { return static_cast<int>(file.handle_); }
    static void adopt(File& file, int fd) { file.handle_ = fd; }
    static int release(File& file) {
        int fd = static_cast<int>(file.handle_);
        file.handle_ = File::kClosed;
        return fd;
    }
};

}  // namespace qx::os
