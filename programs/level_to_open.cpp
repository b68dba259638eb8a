#include "programs/level_to_open.h"

#include <algorithm>

#include "dos/dos_names.h"
#include "dos/escaped_text.h"
#include "dos/folder_listing.h"
#include "dos/os/os_files.h"
#include "pc/cp437.h"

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
        return "there is no folder " + escapedText(os::utf8FromPath(level.folder));
    if (isExistingFolder(path))
        return escapedText(os::utf8FromPath(path)) + " is a folder, not a level file";

    const std::string dosName = utf8ToCp437(fileName);
    const size_t dot = dosName.find('.');
    const std::string base = dosName.substr(0, dot);
    const std::string extension =
        dot == std::string::npos ? "" : upperAsciiText(dosName.substr(dot + 1));
    const bool nameFits = cp437ToUtf8(dosName) == fileName && checkDosName(dosName) == 0 &&
                          !isDosDeviceName(dosName) && !base.empty() && base.size() <= 8;
    if (!nameFits || (extension != "QX" && !extension.empty())) {
        return "\"" + escapedText(fileName) +
               "\" is no name of a level the game can read: at most 8 letters or digits, "
               "then .qx";
    }
    level.name = cp437ToUtf8(base);

    // The editor finds a level whatever the case of its name.
    const std::string wanted = upperAsciiText(dosName.substr(0, dot)) + ".QX";
    const FolderListing listing = listFolder(level.folder);
    level.exists =
        std::any_of(listing.entries.begin(), listing.entries.end(), [&](const FolderEntry& entry) {
            return !entry.isFolder &&
                   upperAsciiText(utf8ToCp437(os::utf8FromPath(entry.name))) == wanted;
        });
    return level;
}

}  // namespace qx
