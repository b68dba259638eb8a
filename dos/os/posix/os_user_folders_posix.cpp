/*
 * Finds the user's data folder from the environment: XDG_DATA_HOME when it holds an absolute path,
 * otherwise .local/share under HOME, otherwise nothing. A variable set to an empty string counts
 * as unset.
 */
#include <cstdlib>

#include "dos/os/os_files.h"
#include "dos/os/os_user_folders.h"

namespace qx::os {
namespace {

std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0')
        return std::nullopt;
    return std::string(value);
}

}  // namespace

std::optional<std::filesystem::path> userDataFolder() {
    if (std::optional<std::string> xdg = variable("XDG_DATA_HOME")) {
        std::filesystem::path folder = pathFromUtf8(*xdg);
        // A relative value is passed over and HOME is tried instead.
        if (folder.is_absolute())
            return folder;
    }
    if (std::optional<std::string> home = variable("HOME"))
        return pathFromUtf8(*home) / ".local" / "share";
    return std::nullopt;
}

}  // namespace qx::os
