#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "dos/file_failure.h"

namespace qx::os {

// The one bounded read of each system, under the reads of dos/os_read.h: at most limit
// bytes of the file, cut set when it holds more. Only an ordinary file, unless stream, when
// a FIFO, pipe or character device is read too, waiting for its data.
FileFailure readBounded(const std::filesystem::path& path, size_t limit, std::string& bytes,
                        bool& cut, bool stream = false);

}  // namespace qx::os
