// The user's data folder and the copy command of Windows (os_unsaved.h).
#include <windows.h>

#include <string>

#include "dos/os/os_files.h"
#include "dos/os/os_unsaved.h"

namespace qx::os {

std::optional<std::filesystem::path> userDataFolder() {
    const DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", nullptr, 0);
    if (length <= 1)
        return std::nullopt;
    std::wstring value(length, L'\0');
    const DWORD got = GetEnvironmentVariableW(L"LOCALAPPDATA", value.data(), length);
    if (got == 0 || got >= length)
        return std::nullopt;
    value.resize(got);
    return std::filesystem::path(value);
}

std::string copyCommand(const std::vector<std::filesystem::path>& files,
                        const std::filesystem::path& folder) {
    std::string commands;
    for (const std::filesystem::path& file : files) {
        if (!commands.empty())
            commands += "\n";
        commands += "copy /Y \"" + utf8FromPath(file) + "\" \"" + utf8FromPath(folder) + "\"";
    }
    return commands;
}

}  // namespace qx::os
