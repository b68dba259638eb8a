// The reads of dos/os_read.h that are the same on every system, over each system's steps
// (os_read_bounded.h).
#include "dos/os/os_read.h"

#include <algorithm>
#include <string>

#include "dos/dos_errors.h"
#include "dos/os/os_read_bounded.h"

namespace qx::os {
namespace {

// At most limit bytes of the file, cut set when it holds more. Only an ordinary file,
// unless stream, when a FIFO, pipe or character device is read too, waiting for its data.
FileFailure readBounded(const std::filesystem::path& path, size_t limit, std::string& bytes,
                        bool& cut, bool stream = false) {
    bytes.clear();
    cut = false;
    File file;
    if (FileFailure failure = stream ? openStream(path, file) : openRegularFile(path, file))
        return failure;
    if (const int64_t size = sizeHint(file); size > 0)
        bytes.reserve(std::min<size_t>(static_cast<size_t>(size), limit) + 1);
    // One byte past the bound tells whether the file holds more; the size the system gives
    // is not trusted (a file may grow while it is read).
    char buffer[65536];
    while (bytes.size() <= limit) {
        size_t got = 0;
        if (FileFailure failure =
                readSome(file, buffer, std::min(sizeof buffer, limit + 1 - bytes.size()), got)) {
            bytes.clear();
            return failure;
        }
        if (got == 0)
            break;
        bytes.append(buffer, got);
    }
    if (bytes.size() > limit) {
        bytes.resize(limit);
        cut = true;
    }
    return {};
}

}  // namespace

FileFailure readWholeFile(const std::filesystem::path& path, size_t limit, std::string& bytes) {
    bool cut = false;
    if (FileFailure failure = readBounded(path, limit, bytes, cut))
        return failure;
    if (cut) {
        bytes.clear();
        return {kErrorDiskRead, "larger than " + std::to_string(limit) + " bytes"};
    }
    return {};
}

FileFailure readFileStart(const std::filesystem::path& path, size_t limit, std::string& bytes,
                          bool& cut) {
    return readBounded(path, limit, bytes, cut);
}

FileFailure readStreamStart(const std::filesystem::path& path, size_t limit, std::string& bytes,
                            bool& cut) {
    return readBounded(path, limit, bytes, cut, true);
}

}  // namespace qx::os
