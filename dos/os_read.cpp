// The reads of dos/os_read.h that are the same on every system, over its bounded read.
#include "dos/os_read.h"

#include <string>

#include "dos/dos_errors.h"
#include "dos/os_read_bounded.h"

namespace qx::os {

// Exactly limit bytes still pass: with limit 4, a 4-byte file succeeds and a 5-byte one fails.
FileFailure readWholeFile(const std::filesystem::path& path, size_t limit, std::string& bytes) {
    bool cut = false;
    if (FileFailure failure = readBounded(path, limit, bytes, cut))
        return failure;
    if (cut) {
        // The first limit bytes are in here by now; dropped so that a part is never taken for the
        // whole.
        bytes.clear();
        return {kErrorDiskRead, "larger than " + std::to_string(limit) + " bytes"};
    }
    return {};
}

// Here a longer file is no failure: bytes keeps its first limit bytes and cut tells.
FileFailure readFileStart(const std::filesystem::path& path, size_t limit, std::string& bytes,
                          bool& cut) {
    return readBounded(path, limit, bytes, cut);
}

FileFailure readStreamStart(const std::filesystem::path& path, size_t limit, std::string& bytes,
                            bool& cut) {
    // True skips the ordinary-file check, so this call may block until a pipe's writer sends or
    // closes.
    return readBounded(path, limit, bytes, cut, true);
}

}  // namespace qx::os
