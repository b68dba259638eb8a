/*
 * Turns a word of the command line into the path of a level file by looking through the folder the
 * word points to.
 */
#include "programs/qxlevel/level_names.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "dos/dos_names.h"
#include "dos/os/os_files.h"
#include "editor/start_up.h"

namespace qx {

namespace fs = std::filesystem;

std::string levelFileForWord(const std::string& word) {
    const fs::path given = os::pathFromUtf8(word);
    std::error_code code;
    // A word ending in a slash has no last part to look up. The link itself is tested, so a
    // dangling link also counts as existing.
    if (given.filename().empty() || fs::exists(fs::symlink_status(given, code))) {
        return word;
    }
    const std::string wanted = levelFileNameFor(os::utf8FromPath(given.filename()));
    const fs::path folder = given.parent_path();
    // An exact spelling first, as the editor opens the name it would create.
    std::optional<fs::path> found;
    for (const fs::directory_entry& entry :
         fs::directory_iterator(folder.empty() ? fs::path(".") : folder, code)) {
        const std::string name = os::utf8FromPath(entry.path().filename());
        if (name == wanted) {
            found = entry.path().filename();
            break;
        }
        // The search goes on after this match, since an exact spelling may still follow.
        if (!found && equalIgnoringAsciiCase(name, wanted)) {
            found = entry.path().filename();
        }
    }
    if (!found) {
        return word;
    }
    // A bare word gives a bare name, without "./" before it.
    return os::utf8FromPath(folder.empty() ? *found : folder / *found);
}

}  // namespace qx
