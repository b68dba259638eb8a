#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qx {

// The folder a chooser last ended in, kept for the next start in chooser.ini beside the
// window's settings (qxtools/ in the user's configuration folder).
std::optional<std::filesystem::path> rememberedFolderPath();

// The folder of a chooser.ini's text: the value of its "folder = PATH" line.
std::optional<std::filesystem::path> folderInSettings(std::string_view text);

// The text of a chooser.ini that remembers folder; nothing when the folder's name cannot
// stand on one line.
std::optional<std::string> settingsForFolder(const std::filesystem::path& folder);

// The remembered folder when it is still there.
std::optional<std::filesystem::path> rememberedFolder();

// Remembers folder for the next start. A failure is told on stderr and changes nothing
// else: the run goes on.
void rememberFolder(const std::filesystem::path& folder);

}  // namespace qx
