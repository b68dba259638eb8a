/*
 * Tests at startup each file that a save might write and words the outcome twice, as one line for
 * the title and as separate start warnings. Both wordings take the same problem list, so the files
 * are checked once, and an empty list yields no warning at all.
 */
#include "setup/unsaved_settings.h"

#include "dos/unsaved_files.h"
#include "pc/machine.h"
#include "setup/game_settings.h"
#include "setup/settings_files.h"

namespace qx {

std::vector<std::string> settingsSaveProblems(const Machine& machine) {
    std::vector<std::string> problems;
    std::vector<std::string> names = {kSetupFileName};
    for (int player = 1; player <= kPlayerCount; ++player)
        names.emplace_back(playerKeyFileName(player));
    for (const std::string& name : names) {
        if (os::FileFailure failure = checkSaveable(machine, name))
            problems.push_back(name + ": " + printablePath(failure.reason));
    }
    return problems;
}

std::string settingsSaveWarning(const std::vector<std::string>& problems) {
    if (problems.empty())
        return {};
    std::string warning = "CANNOT BE SAVED HERE: ";
    // The separator goes before each problem but the first, so two read as "setup.qx1: is
    // read-only; p1keys.qx1: is read-only".
    for (size_t i = 0; i < problems.size(); ++i)
        warning += (i == 0 ? "" : "; ") + problems[i];
    return warning;
}

void warnOfUnsaveableSettings(Machine& machine, const std::vector<std::string>& problems) {
    if (problems.empty())
        return;
    for (const std::string& problem : problems)
        machine.host.startWarning("qxsetup: EXIT AND SAVE cannot write " + problem);
    // An empty text leaves no folder to name, so the second message is dropped.
    const std::string keptIn = unsavedFolderText();
    if (!keptIn.empty())
        machine.host.startWarning("qxsetup: if it still cannot, the settings will be kept in " +
                                  keptIn + " instead.");
}

}  // namespace qx
