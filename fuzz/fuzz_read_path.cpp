// The one read path on a file of any kind and any bytes: the first byte of the input chooses
// what stands at the name (an ordinary file of the rest of the input, a folder, a FIFO
// nobody writes, links to a file, to devices, to nothing), the next two a bound. Every read
// ends at once (a hang is a timeout), refuses what is no ordinary file with 5 and a missing
// one with 2, gives a reason that is never empty, and never more than the bound.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>

#include "dos/dos_errors.h"
#include "dos/os/os_read.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const qx::fuzz::WorkFolder folder("fuzz-read-path");
    if (size < 3)
        return 0;
    folder.clear();
    const std::filesystem::path path = folder.path() / "file";
    const std::filesystem::path target = folder.path() / "target";
    const std::string content(reinterpret_cast<const char*>(data) + 3, size - 3);
    const size_t limit = static_cast<size_t>(data[1]) | (static_cast<size_t>(data[2] & 0x3F) << 8);
    std::ofstream(target, std::ios::binary) << content;
    enum Kind { Regular, Folder, Fifo, LinkToFile, LinkToZero, LinkToNull, Dangling, Missing };
    const auto kind = static_cast<Kind>(data[0] % 8);
    bool made = true;
    switch (kind) {
        case Regular:
            std::ofstream(path, std::ios::binary) << content;
            break;
        case Folder:
            made = mkdir(path.c_str(), 0700) == 0;
            break;
        case Fifo:
            made = mkfifo(path.c_str(), 0600) == 0;
            break;
        case LinkToFile:
            made = symlink("target", path.c_str()) == 0;
            break;
        case LinkToZero:
            made = symlink("/dev/zero", path.c_str()) == 0;
            break;
        case LinkToNull:
            made = symlink("/dev/null", path.c_str()) == 0;
            break;
        case Dangling:
            made = symlink("nowhere", path.c_str()) == 0;
            break;
        case Missing:
            break;
    }
    if (!made)
        abort();
    const bool ordinary = kind == Regular || kind == LinkToFile;
    const bool missing = kind == Dangling || kind == Missing;

    std::string whole;
    const qx::os::FileFailure wholeFailure = qx::os::readWholeFile(path, limit, whole);
    std::string start;
    bool cut = false;
    const qx::os::FileFailure startFailure = qx::os::readFileStart(path, limit, start, cut);
    for (const qx::os::FileFailure* failure : {&wholeFailure, &startFailure}) {
        if (*failure && failure->reason.empty())
            abort();
    }
    if (!ordinary) {
        const int expected = missing ? qx::kErrorFileNotFound : qx::kErrorAccessDenied;
        if (wholeFailure.dosError != expected || startFailure.dosError != expected ||
            !whole.empty() || !start.empty())
            abort();
        return 0;
    }
    if (startFailure || start != content.substr(0, limit) || cut != (content.size() > limit))
        abort();
    if (content.size() > limit) {
        if (wholeFailure.dosError != qx::kErrorDiskRead || !whole.empty())
            abort();
    } else if (wholeFailure || whole != content) {
        abort();
    }
    return 0;
}
