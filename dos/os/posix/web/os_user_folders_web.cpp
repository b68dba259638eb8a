#include "dos/os/os_user_folders.h"

namespace qx::os {

// A folder of the program's memory file system that the page fills from the browser's own
// storage and keeps there (hosts/web/page/abandoned.js), never in the game folder.
std::optional<std::filesystem::path> userDataFolder() {
    return std::filesystem::path("/userdata");
}

}  // namespace qx::os
