/*
 * Keeps levels the user gave up as files in the user's data folder, lists them and puts them back.
 * A copy's file name is the record of its level and time, so saving, listing and restoring all
 * rest on the one form of name that keepAbandonedLevel builds and levelNameIn takes apart. Old
 * copies are dropped only once a new one is saved, and a restored copy is removed only once its
 * level is written.
 */
#include "dos/abandoned_levels.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#include "dos/dos_names.h"
#include "dos/os/os_files.h"
#include "dos/os/os_read.h"
#include "dos/os/os_save.h"
#include "dos/os/os_user_folders.h"
#include "pc/machine.h"

namespace qx {
namespace {

namespace fs = std::filesystem;

// "2027-01-03_11-37-25": the date and time that begins every kept copy's name.
constexpr size_t kTimeLength = 19;

// The level's name in a kept copy's name: after the time, a number that tells copies of one
// second apart, and "_".
std::optional<std::string> levelNameIn(const std::string& name) {
    // The length is tested first, so that the characters at 4 and 10 exist when they are read.
    if (name.size() <= kTimeLength + 1 || name[4] != '-' || name[10] != '_')
        return std::nullopt;
    // Starting at 19 passes over the "_" between date and time. In
    // "2027-01-03_11-37-25-2_MY_MAP.QX" the search stops at 21, so the level is "MY_MAP.QX" with
    // its own "_" kept.
    const size_t underscore = name.find('_', kTimeLength);
    if (underscore == std::string::npos || underscore + 1 == name.size())
        return std::nullopt;
    return name.substr(underscore + 1);
}

// Needs a name that levelNameIn accepted: it writes at fixed places up to 16, which a shorter name
// would not have.
std::string whenIn(const std::string& name) {
    std::string when = name.substr(0, kTimeLength);
    when[10] = ' ';
    when[13] = ':';
    when[16] = ':';
    return when;
}

struct Kept {
    fs::path path;
    std::string name;
};

// The kept copies, the newest first: their names begin with their time.
std::vector<Kept> keptCopies(const fs::path& folder) {
    std::vector<Kept> kept;
    std::error_code code;
    // A folder that cannot be opened, such as one not made yet, gives an empty list and no error.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, code)) {
        std::error_code ignored;
        if (!entry.is_regular_file(ignored))
            continue;
        // Names of another form are left out here, so dropOldCopies never removes such files.
        const std::string name = os::utf8FromPath(entry.path().filename());
        if (levelNameIn(name))
            kept.push_back({entry.path(), name});
    }
    std::sort(kept.begin(), kept.end(),
              [](const Kept& a, const Kept& b) { return a.name > b.name; });
    return kept;
}

// Removes the copies past the newest kMostAbandonedLevels and those older than
// kAbandonedLevelDays days.
void dropOldCopies(const fs::path& folder) {
    const auto oldest = fs::file_time_type::clock::now() - std::chrono::days(kAbandonedLevelDays);
    const std::vector<Kept> kept = keptCopies(folder);
    for (size_t i = 0; i < kept.size(); ++i) {
        std::error_code code;
        const fs::file_time_type written = fs::last_write_time(kept[i].path, code);
        // Age is taken from the file's write time, not from its name. When that time cannot be
        // read, only the copy's place in the list can remove it.
        if (i >= kMostAbandonedLevels || (!code && written < oldest))
            (void)os::removeFile(kept[i].path);
    }
}

}  // namespace

std::optional<fs::path> abandonedLevelsFolder() {
    const std::optional<fs::path> data = os::userDataFolder();
    if (!data)
        return std::nullopt;
    return *data / "qxtools" / "abandoned";
}

os::FileFailure keepAbandonedLevel(std::string_view levelFileName, std::string_view bytes,
                                   std::time_t moment) {
    const std::optional<fs::path> folder = abandonedLevelsFolder();
    if (!folder)
        return {2, "there is no user data folder to keep it in"};
    std::error_code code;
    fs::create_directories(*folder, code);
    if (code)
        return {3, os::utf8FromPath(*folder) + ": " + code.message()};
    const std::string time = os::localTimeForName(moment);
    os::FileFailure failure;
    // Copies of one second are told apart by a number.
    for (int copy = 1; copy <= 100; ++copy) {
        // The first copy of a second carries no number, the second "-2", the last tried "-100".
        const std::string number = copy == 1 ? "" : "-" + std::to_string(copy);
        const fs::path path =
            *folder / os::pathFromUtf8(time + number + "_" + std::string(levelFileName));
        // With newOnly a taken name fails with 80, which leads on to the next number; success or
        // any other failure ends the loop. If all 100 names are taken, the caller gets that 80.
        failure = os::saveFile(path, bytes, os::SaveRules{.newOnly = true});
        if (failure.dosError != 80)
            break;
    }
    if (failure) {
        failure.reason = os::utf8FromPath(*folder) + ": " + failure.reason;
        return failure;
    }
    dropOldCopies(*folder);
    return {};
}

std::vector<AbandonedLevel> abandonedLevels() {
    std::vector<AbandonedLevel> levels;
    const std::optional<fs::path> folder = abandonedLevelsFolder();
    if (!folder)
        return levels;
    const std::vector<Kept> kept = keptCopies(*folder);
    for (size_t i = 0; i < kept.size() && i < kMostAbandonedLevels; ++i) {
        // levelNameIn needs no test here, because keptCopies holds only names it accepted.
        levels.push_back({kept[i].path, *levelNameIn(kept[i].name), whenIn(kept[i].name)});
    }
    return levels;
}

os::FileFailure restoreAbandonedLevel(Machine& machine, const AbandonedLevel& level) {
    // The search ignores case, so CASTLE.QX is not put beside an existing castle.qx.
    if (findEntry(machine, level.levelFileName))
        return {80, level.levelFileName + " is there already"};
    std::string bytes;
    if (os::FileFailure failure = os::readWholeFile(level.path, kLargestAbandonedLevel, bytes))
        return failure;
    // newOnly also refuses a file created since the search above. The copy is still in place at
    // this point, so a failure here loses nothing and the user can try again.
    if (os::FileFailure failure =
            os::saveFile(machine.currentDirectory / os::pathFromUtf8(level.levelFileName), bytes,
                         os::SaveRules{.newOnly = true}))
        return failure;
    (void)os::removeFile(level.path);
    return {};
}

}  // namespace qx
