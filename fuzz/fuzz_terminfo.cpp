// The terminfo reader on any bytes: parsed from memory, and read as the entry of a terminal
// type from a terminfo folder. It gives colours or nothing, the same both ways.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "hosts/terminal/terminfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const qx::fuzz::WorkFolder folder("fuzz-terminfo");
    static const bool prepared = [] {
        std::filesystem::create_directory(folder.path() / "q");
        setenv("TERMINFO", folder.path().c_str(), 1);
        unsetenv("TERMINFO_DIRS");
        return true;
    }();
    (void)prepared;
    std::string_view entry(reinterpret_cast<const char*>(data), size);
    qx::TerminfoColors parsed = qx::parseTerminfoColors(entry);
    if (parsed.colors < 0)
        abort();
    {
        std::ofstream out(folder.path() / "q" / "qx-fuzz", std::ios::binary | std::ios::trunc);
        out.write(entry.data(), static_cast<std::streamsize>(entry.size()));
    }
    qx::TerminfoColors read = qx::readTerminfoColors("qx-fuzz");
    if (read.colors != parsed.colors || read.directColor != parsed.directColor)
        abort();
    return 0;
}
