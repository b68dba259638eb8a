#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/editor/editor_test_support.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_folder.h"

namespace qx::test {

// Entries a chooser's list shows at once.
inline constexpr size_t kChooserRows = 10;

// Runs qxeditor or qxsetup headless with a configuration folder of its own, so that the
// folder a chooser remembers is the test's. A run that must not read some folder runs as
// nobody when the tests run as root, who may read every folder.
class ChooserRun {
  public:
    ChooserRun() {
        for (const TempFolder* folder : {&root, &aux, &config})
            chmod(folder->path().c_str(), 0777);
    }

    ProgramResult run(const std::string& program, const std::vector<std::string>& words,
                      const std::string& script, const std::filesystem::path& folder,
                      bool asAnotherUser = false, std::vector<std::string> launcher = {}) {
        std::filesystem::remove_all(aux / "shots");
        const std::filesystem::path keys = aux / "keys.txt";
        writeFile(keys, script);
        chmod(keys.c_str(), 0644);
        if (asAnotherUser && geteuid() == 0)
            launcher = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
        return runProgram(
            program, words, folder, aux.path(),
            {"QX_VIDEO=headless", "QX_KEYS=" + keys.string(),
             "QX_SHOTS=" + (aux / "shots").string(), "XDG_CONFIG_HOME=" + config.path().string()},
            launcher);
    }

    // Line `row` (1 to 25) of a text snapshot.
    std::string shotRow(const std::string& shot, int row) const {
        std::istringstream lines(readFile(aux / "shots" / (shot + ".txt")));
        std::string line;
        for (int i = 0; i < row && std::getline(lines, line); ++i) {
        }
        return line;
    }
    std::string shot(const std::string& file) const { return readFile(aux / "shots" / file); }

    // What a chooser's snapshot shows: the folder's path, the selected entry, the listed
    // entries' names (list rows from the top), and the message line.
    std::string folderShown(const std::string& shot) const {
        return fieldAfter(shotRow(shot, 5), "FOLDER: ");
    }
    std::string selected(const std::string& shot) const {
        for (int row = 8; row <= 17; ++row) {
            const std::string line = shotRow(shot, row);
            if (line.find("\u25BA ") != std::string::npos)
                return fieldAfter(line, "\u25BA ");
        }
        return "(nothing selected)";
    }
    std::vector<std::string> listed(const std::string& shot) const {
        std::vector<std::string> names;
        for (int row = 8; row <= 17; ++row) {
            std::string line = shotRow(shot, row);
            // Columns 9 onwards of the row, after the marker's column.
            const size_t marker = line.find("\u25BA ");
            if (marker != std::string::npos)
                line.replace(marker, std::string("\u25BA").size(), " ");
            const std::string name = fieldAfter(line, "    ");
            if (!name.empty())
                names.push_back(name);
        }
        return names;
    }
    std::string entryInfo(const std::string& shot, const std::string& name) const {
        for (int row = 8; row <= 17; ++row) {
            const std::string line = shotRow(shot, row);
            const size_t at = line.find(" " + name + "  ");
            if (at == std::string::npos)
                continue;
            // Up to the panel's edge, blanks between columns made one.
            std::string rest = line.substr(at + name.size() + 1);
            rest = rest.substr(0, rest.find("\u2588"));
            std::string info;
            for (char c : rest) {
                if (c != ' ' || (!info.empty() && info.back() != ' '))
                    info.push_back(c);
            }
            while (!info.empty() && info.back() == ' ')
                info.pop_back();
            return info;
        }
        return "(not listed)";
    }
    // The marks of more entries above the list's top row and below its bottom row.
    bool moreAbove(const std::string& shot) const {
        return shotRow(shot, 8).find("\u25B2") != std::string::npos;
    }
    bool moreBelow(const std::string& shot) const {
        return shotRow(shot, 17).find("\u25BC") != std::string::npos;
    }
    std::string message(const std::string& shot) const {
        return fieldAfter(shotRow(shot, 20), "    ");
    }

    // The text after `after` in line (past any further blanks) up to two blanks in a row or
    // the panel's edge.
    static std::string fieldAfter(const std::string& line, const std::string& after) {
        const size_t start = line.find(after);
        if (start == std::string::npos)
            return {};
        size_t from = line.find_first_not_of(' ', start + after.size());
        if (from == std::string::npos)
            return {};
        size_t end = line.find("  ", from);
        const size_t edge = line.find("\u2588", from);
        end = std::min(end, edge);
        std::string field = line.substr(from, end == std::string::npos ? end : end - from);
        while (!field.empty() && field.back() == ' ')
            field.pop_back();
        return field;
    }

    TempFolder root{"qxchoose-"};
    TempFolder aux{"qxchoose-aux-"};
    TempFolder config{"qxchoose-config-"};
};

inline std::vector<std::string> folderContents(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        names.push_back(std::filesystem::relative(entry.path(), folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace qx::test
