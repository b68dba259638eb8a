// The browser's side of os_unsaved.h: what could not be saved is kept under /userdata in
// the program's memory file system, which the page keeps in the browser's own storage,
// never in the game folder (hosts/web/page/unsaved.js). No command puts it in place: the
// page lists what is kept and offers to download it or put it back in the game folder.
#include "dos/os/os_unsaved.h"

namespace qx::os {

std::string keptPlace(const std::filesystem::path& folder) {
    if (folder == unsavedFolder())
        return "this browser's storage";
    return "this browser's storage, as \"" + folder.filename().string() + "\"";
}

std::string copyCommand(const std::vector<std::filesystem::path>&, const std::filesystem::path&) {
    return {};
}

std::string putBackOffer() {
    return "The page lists them under \"Kept files\" below, to download them or to put them "
           "back in the game folder.";
}

}  // namespace qx::os
