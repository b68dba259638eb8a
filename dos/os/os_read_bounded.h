#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "dos/os/file_failure.h"
#include "dos/os/os_files.h"

// The steps of each system beneath the bounded read of dos/os_read.cpp.
namespace qx::os {

// Opens path for reading as a stream: a file, FIFO, pipe or device, waiting for its data;
// never a folder.
FileFailure openStream(const std::filesystem::path& path, File& file);

// The size the system gives for file, 0 when it gives none: a hint, never trusted.
int64_t sizeHint(File& file);

// Reads up to count bytes from where the last read ended; got is 0 at the end.
FileFailure readSome(File& file, char* buffer, size_t count, size_t& got);

}  // namespace qx::os
