/*
 * Takes the user's data folder from the environment and breaks a moment into local calendar
 * fields.
 */
#include <cstdlib>
#include <ctime>

#include "dos/os/os_user_folders.h"

namespace qx::os {

std::optional<std::filesystem::path> userDataFolder() {
    const wchar_t* value = _wgetenv(L"LOCALAPPDATA");
    if (value == nullptr || *value == L'\0')
        return std::nullopt;
    std::filesystem::path folder(value);
    // A relative value would depend on the current directory, so it counts as unset.
    if (!folder.is_absolute())
        return std::nullopt;
    return folder;
}

std::tm localTime(std::time_t moment) {
    std::tm local{};
    localtime_s(&local, &moment);
    return local;
}

}  // namespace qx::os
