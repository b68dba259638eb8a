/*
 * Translates between the kept levels and the chooser's entries. Each listed entry carries the kept
 * file's path, its DOS name and its time, and restoring builds the kept level again from just
 * those three fields.
 */
#include "chooser/abandoned_entries.h"

#include "dos/abandoned_levels.h"
#include "dos/dos_errors.h"

namespace qx {

void addAbandonedLevelsEntry(ChooserFolder& folder) {
    if (abandonedLevels().empty())
        return;
    ChooserEntry entry;
    entry.kind = ChooserEntry::Kind::AbandonedLevels;
    folder.entries.push_back(entry);
}

ChooserFolder abandonedLevelsList() {
    ChooserFolder list;
    // With no folder for kept levels the path stays empty, yet the list still gets its ".." entry,
    // so there is a way back.
    list.path = abandonedLevelsFolder().value_or(std::filesystem::path());
    ChooserEntry up;
    up.kind = ChooserEntry::Kind::Up;
    up.name = "..";
    list.entries.push_back(up);
    for (const AbandonedLevel& level : abandonedLevels()) {
        ChooserEntry entry;
        entry.kind = ChooserEntry::Kind::Abandoned;
        entry.name = level.path;
        entry.dosName = level.levelFileName;
        entry.when = level.when;
        list.entries.push_back(entry);
    }
    // The ".." entry is no level: three kept levels make four entries and a count of 3.
    list.levelCount = list.entries.size() - 1;
    return list;
}

std::string restoreAbandonedEntry(Machine& machine, const ChooserEntry& entry) {
    const AbandonedLevel level{entry.name, entry.dosName, entry.when};
    if (const os::FileFailure failure = restoreAbandonedLevel(machine, level)) {
        if (failure.dosError == kErrorFileExists)
            return entry.dosName + " IS HERE ALREADY: IT IS NOT REPLACED";
        return entry.dosName + " CANNOT BE RESTORED: " + failure.reason;
    }
    return entry.dosName + " IS BACK IN THIS FOLDER";
}

}  // namespace qx
