#pragma once

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

// The user's own folders outside any game folder, and the local time, as each system
// keeps them.
namespace qx::os {

// The user's data folder: on POSIX systems $XDG_DATA_HOME when it is an absolute path, else
// ~/.local/share; on Windows %LOCALAPPDATA%. Nothing without one (the browser keeps no
// such folder).
std::optional<std::filesystem::path> userDataFolder();

// The local date and time of a moment, as the system keeps the time zone.
std::tm localTime(std::time_t moment);

// The local date and time of a moment as "2027-01-03_11-37-25", fit for a file's name.
std::string localTimeForName(std::time_t moment);

}  // namespace qx::os
