/*
 * Keeps one folder path in a small text file between runs. Saving builds the text with
 * settingsForFolder and writes it; loading reads the file back and lets folderInSettings pick the
 * path out of its lines. Both sides get the file's place from rememberedFolderPath, and the writer
 * refuses a name that the parser would read back changed.
 */
#include "programs/remembered_folder.h"

#include <iostream>
#include <sstream>
#include <system_error>

#include "dos/escaped_text.h"
#include "dos/folder_listing.h"
#include "dos/os/os_files.h"
#include "dos/os/os_read.h"
#include "dos/os/os_save.h"
#include "hosts/common/host_os.h"

namespace qx {
namespace {

constexpr std::string_view kFolderKey = "folder";
// chooser.ini holds one path; a file larger than this is none the programs wrote.
constexpr size_t kSettingsLimit = 64 * 1024;

// The result is a view into text, so it must not outlive it. "\r" counts as blank because getline
// leaves it on lines ended by "\r\n".
std::string_view trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

std::optional<std::filesystem::path> rememberedFolderPath() {
    std::optional<std::filesystem::path> folder = userConfigFolder();
    if (!folder)
        return std::nullopt;
    return *folder / "qxtools" / "chooser.ini";
}

std::optional<std::filesystem::path> folderInSettings(std::string_view text) {
    std::optional<std::filesystem::path> folder;
    std::istringstream lines{std::string(text)};
    std::string line;
    while (std::getline(lines, line)) {
        const std::string_view content = trimmed(line);
        if (content.empty() || content.front() == '#' || content.front() == ';')
            continue;
        // Only the first '=' splits the line, so "folder = /a=b" gives "/a=b".
        const size_t equals = content.find('=');
        if (equals == std::string_view::npos || trimmed(content.substr(0, equals)) != kFolderKey)
            continue;
        const std::string_view value = trimmed(content.substr(equals + 1));
        // The last non-empty value wins; an empty one leaves an earlier folder standing.
        if (!value.empty())
            folder = os::pathFromUtf8(value);
    }
    return folder;
}

std::optional<std::string> settingsForFolder(const std::filesystem::path& folder) {
    const std::string name = os::utf8FromPath(folder);
    // Reading splits at line ends and trims blanks, so a name such as "/games " would come back as
    // "/games", another folder.
    if (name.empty() || name.find_first_of("\r\n") != std::string::npos || trimmed(name) != name)
        return std::nullopt;
    return "# The folder the level and setup choosers of qxtools last ended in.\n" +
           std::string(kFolderKey) + " = " + name + "\n";
}

std::optional<std::filesystem::path> rememberedFolder() {
    const std::optional<std::filesystem::path> path = rememberedFolderPath();
    if (!path)
        return std::nullopt;
    std::string text;
    if (os::readWholeFile(*path, kSettingsLimit, text))
        return std::nullopt;
    std::optional<std::filesystem::path> folder = folderInSettings(text);
    // A relative path would depend on the current directory of each start.
    if (!folder || !folder->is_absolute() || !isExistingFolder(*folder))
        return std::nullopt;
    return folder;
}

void rememberFolder(const std::filesystem::path& folder) {
    const std::optional<std::filesystem::path> path = rememberedFolderPath();
    const std::optional<std::string> text = settingsForFolder(folder);
    if (!path || !text)
        return;
    std::error_code made;
    std::filesystem::create_directories(path->parent_path(), made);
    // Saving is tried only once the parent folder exists; otherwise failure stays empty and the
    // message takes its reason from made.
    const os::FileFailure failure = made ? os::FileFailure{} : os::saveFile(*path, *text);
    if (made || failure) {
        std::cerr << "the chosen folder cannot be remembered in " << escapedPath(*path) << ": "
                  << (made ? made.message() : failure.reason) << "\n";
    }
}

}  // namespace qx
