// The copy command of a POSIX system (os_unsaved.h).
#include <cstdlib>
#include <string>

#include "dos/os/os_files.h"
#include "dos/os/os_unsaved.h"

namespace qx::os {
namespace {

// A word the shell takes as it is: in single quotes, each quote inside as '\''.
std::string shellWord(const std::string& text) {
    std::string word = "'";
    for (char c : text) {
        if (c == '\'')
            word += "'\\''";
        else
            word += c;
    }
    return word + "'";
}

}  // namespace

std::string keptPlace(const std::filesystem::path& folder) {
    return utf8FromPath(folder);
}

std::string putBackOffer() {
    return {};
}

std::string copyCommand(const std::vector<std::filesystem::path>& files,
                        const std::filesystem::path& folder) {
    std::string command = "cp --";
    for (const std::filesystem::path& file : files)
        command += " " + shellWord(file.string());
    return command + " " + shellWord((folder / "").string());
}

}  // namespace qx::os
