// The browser's side of os_unsaved.h: the page keeps no folder of the user's own beside
// the game folder, so nothing is kept there and no command puts it in place.
#include "dos/os/os_unsaved.h"

namespace qx::os {

bool keepsUnsavedFiles() {
    return false;
}

std::string copyCommand(const std::vector<std::filesystem::path>&, const std::filesystem::path&) {
    return {};
}

}  // namespace qx::os
