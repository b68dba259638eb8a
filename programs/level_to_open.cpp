/*
 * Checks that a path can name a level and splits it into folder, base name and whether the file
 * exists. The checks run in order, and the first that fails gives its reason as the string
 * alternative: empty path, missing folder, a path that is itself a folder, unusable name. A level
 * whose file does not exist yet is no failure.
 */
#include "programs/level_to_open.h"

#include <algorithm>

#include "dos/dos_names.h"
#include "dos/escaped_text.h"
#include "dos/folder_listing.h"
#include "dos/game_names.h"
#include "dos/os/os_files.h"

namespace qx {
namespace {}  // namespace

std::variant<LevelToOpen, std::string> levelToOpen(std::string_view utf8Path) {
    if (utf8Path.empty())
        return std::string("the path is empty");
    const std::filesystem::path path = plainFolderPath(os::pathFromUtf8(utf8Path));
    const std::string fileName = os::utf8FromPath(path.filename());
    LevelToOpen level;
    level.folder = path.parent_path();
    if (!isExistingFolder(level.folder))
        return "there is no folder " + escapedPath(level.folder);
    if (isExistingFolder(path))
        return escapedPath(path) + " is a folder, not a level file";

    // A name without an extension is the level of that name with .qx.
    const bool hasExtension = fileName.find('.') != std::string::npos;
    const GameNameFault fault = gameNameFault(hasExtension ? fileName : fileName + ".qx");
    if (fault != GameNameFault::None)
        return "\"" + escapedText(fileName) +
               "\" is no name of a level the game can read: " + std::string(gameNameReason(fault));
    const std::string dosName = fileName;
    const size_t dot = dosName.find('.');
    // With no dot, dot is npos and the whole name is the base; "castle.qx" gives "castle", its
    // case kept.
    const std::string base = dosName.substr(0, dot);
    level.name = base;

    // The editor finds a level whatever the case of its name.
    const std::string wanted = upperAsciiText(dosName.substr(0, dot)) + ".QX";
    const FolderListing listing = listFolder(level.folder);
    level.exists =
        std::any_of(listing.entries.begin(), listing.entries.end(), [&](const FolderEntry& entry) {
            // A folder called CASTLE.QX does not count; a file "Castle.qx" does, for the path
            // "castle".
            return !entry.isFolder && upperAsciiText(os::utf8FromPath(entry.name)) == wanted;
        });
    return level;
}

}  // namespace qx
