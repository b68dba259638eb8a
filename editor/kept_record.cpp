#include "editor/kept_record.h"

#include <filesystem>
#include <optional>
#include <string>

#include "dos/dos_names.h"
#include "dos/os/os_read.h"
#include "dos/unsaved_files.h"

namespace qx {
namespace {

// Levels are a few kilobytes; a longer file is kept as its record alone.
constexpr size_t kLongestLevelKept = size_t{64} << 20;

}  // namespace

void keepFailedLevelRecord(Machine& machine, std::string_view name, std::string_view record) {
    std::string level;
    bool cut = false;
    const std::optional<std::filesystem::path> path = findEntry(machine, name);
    if (!path || os::readFileStart(*path, kLongestLevelKept, level, cut) || cut)
        level.clear();
    level += record;
    keepUnsavedFiles(machine, "The level and the record it could not take", std::string(name),
                     {{std::string(name), level}});
}

}  // namespace qx
