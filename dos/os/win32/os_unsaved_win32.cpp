// The copy command of Windows (os_unsaved.h).
#include <windows.h>

#include <string>

#include "dos/os/os_files.h"
#include "dos/os/os_unsaved.h"

namespace qx::os {

std::string keptPlace(const std::filesystem::path& folder) {
    return utf8FromPath(folder);
}

std::string putBackOffer() {
    return {};
}

std::string copyCommand(const std::vector<std::filesystem::path>& files,
                        const std::filesystem::path& folder) {
    std::string commands;
    for (const std::filesystem::path& file : files) {
        // The break goes only between commands: two files give two lines, no files an empty
        // string.
        if (!commands.empty())
            commands += "\n";
        // Quotes keep a path with spaces as one argument; /Y lets copy overwrite an existing file
        // without asking.
        commands += "copy /Y \"" + utf8FromPath(file) + "\" \"" + utf8FromPath(folder) + "\"";
    }
    return commands;
}

}  // namespace qx::os
