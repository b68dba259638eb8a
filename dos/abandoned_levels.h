#pragma once

#include <cstddef>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/os/file_failure.h"

namespace qx {

class Machine;

// What ESC threw away, kept in the user's data folder (never a game folder) until the user
// takes it back: a file for each abandoned run, named by the date and time and the level
// ("2027-01-03_11-37-25_CASTLE.QX"), the newest kMostAbandonedLevels of at most
// kAbandonedLevelDays days.
inline constexpr size_t kMostAbandonedLevels = 100;
inline constexpr int kAbandonedLevelDays = 30;
// The largest level kept, or read back: no level the editor writes in a working day comes
// near.
inline constexpr size_t kLargestAbandonedLevel = 256 * 1024 * 1024;

struct AbandonedLevel {
    std::filesystem::path path;  // the kept copy
    std::string levelFileName;   // the level's DOS name, "CASTLE.QX"
    std::string when;            // its date and time, "2027-01-03 11:37:25"
};

// The folder of the kept copies: qxtools/abandoned in the user's data folder. Nothing where
// the system has no such folder.
std::optional<std::filesystem::path> abandonedLevelsFolder();

// Keeps bytes as the copy of the level levelFileName abandoned at moment, then removes the
// copies past the bounds. Never touches a game folder.
os::FileFailure keepAbandonedLevel(std::string_view levelFileName, std::string_view bytes,
                                   std::time_t moment);

// The kept copies, the newest first.
std::vector<AbandonedLevel> abandonedLevels();

// Puts a kept copy back into the machine's current directory under its level's name, and
// forgets the copy. A file of that name, in any case, is never replaced: that is 80.
os::FileFailure restoreAbandonedLevel(Machine& machine, const AbandonedLevel& level);

}  // namespace qx
