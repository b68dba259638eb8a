#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

namespace qx {

// What qxeditor --open PATH runs on: the level's folder, its name for the editor's command
// line (UTF-8, "CASTLE"), and whether its file is there (then it is continued).
struct LevelToOpen {
    std::filesystem::path folder;
    std::string name;
    bool exists = false;
};

// The level a path names (a relative path counts from the current folder). Its folder may
// have any name; the file's own name must be one the game can read (dos/game_names.h: at
// most 8 ASCII letters, digits or signs DOS allows, with the extension .qx or none, which
// gives .qx), in any case. Gives the reason in words when the path names no such level.
std::variant<LevelToOpen, std::string> levelToOpen(std::string_view utf8Path);

}  // namespace qx
