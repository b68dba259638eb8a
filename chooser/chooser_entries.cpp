/*
 * Builds the list of entries the chooser shows for one folder, and searches and extends it
 * afterwards. The list runs in a fixed order: the folder itself when choosing for the setup
 * screen, then ".." or the other drives, then subfolders, then levels. Files not named as levels
 * are set aside as candidates, and one found to be a level later is inserted among the levels. The
 * level count has to grow with each level entry added.
 */
#include "chooser/chooser_entries.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dos/dos_names.h"
#include "dos/folder_listing.h"
#include "dos/os/os_files.h"
#include "pc/cp437.h"
#include "pc/machine.h"
#include "setup/settings_files.h"

namespace qx {
namespace {

bool isSetupFileName(const std::filesystem::path& name) {
    return equalIgnoringAsciiCase(os::utf8FromPath(name), kSetupFileName);
}

bool holdsSetupFile(const std::filesystem::path& folder) {
    const FolderListing listing = listFolder(folder);
    return std::any_of(
        listing.entries.begin(), listing.entries.end(),
        [](const FolderEntry& entry) { return !entry.isFolder && isSetupFileName(entry.name); });
}

// Drive letters are the same drive in either case: "c:\" is "C:\".
bool sameTopFolder(const std::filesystem::path& a, const std::filesystem::path& b) {
    return equalIgnoringAsciiCase(os::utf8FromPath(a), os::utf8FromPath(b));
}

ChooserEntry folderEntry(ChooserEntry::Kind kind, const std::filesystem::path& name) {
    ChooserEntry entry;
    entry.kind = kind;
    entry.name = name;
    return entry;
}

// The capitals make "castle.qx" pass like "CASTLE.QX", while "setup.qx1" fails because the ending
// must be exactly ".QX".
bool namedLevel(const std::filesystem::path& name) {
    return upperAsciiText(os::utf8FromPath(name)).ends_with(".QX");
}

ChooserEntry levelEntry(const std::filesystem::path& name) {
    ChooserEntry entry;
    entry.kind = ChooserEntry::Kind::Level;
    entry.name = name;
    const std::string diskName = os::utf8FromPath(name);
    entry.nameFault = gameNameFault(diskName);
    // A name the game takes is kept in capitals, so that spellings differing in case compare
    // equal. Any other name is only converted to code page 437, so its text is no name to open a
    // file by.
    entry.dosName =
        entry.nameFault == GameNameFault::None ? upperAsciiText(diskName) : utf8ToCp437(diskName);
    return entry;
}

// The folder's levels in list order, unread, and the other files as candidates. Of names
// the game takes that differ only in case, the one the editor opens: the one spelt as DOS
// spells it, else the first.
void addLevels(ChooserFolder& folder, const FolderListing& listing) {
    std::unordered_map<std::string, size_t> listedAt;
    for (const FolderEntry& file : listing.entries) {
        if (file.isFolder)
            continue;
        if (!namedLevel(file.name)) {
            folder.candidates.push_back(file.name);
            continue;
        }
        ChooserEntry entry = levelEntry(file.name);
        if (entry.nameFault == GameNameFault::None) {
            // The index stored is the one the entry gets from push_back below, so this must come
            // before it. Names with a fault skip this step, and each gets its own entry.
            const auto [at, added] = listedAt.emplace(entry.dosName, folder.entries.size());
            if (!added) {
                // With "castle.qx" listed first and "CASTLE.QX" after it, the second adds no entry
                // and no count: the first entry keeps its place and takes the name "CASTLE.QX".
                if (os::utf8FromPath(file.name) == entry.dosName)
                    folder.entries[at->second].name = file.name;
                continue;
            }
        }
        folder.entries.push_back(entry);
        ++folder.levelCount;
    }
}

}  // namespace

ChooserFolder readChooserFolder(Machine& machine, ChooserKind kind,
                                const std::vector<std::filesystem::path>& drives) {
    ChooserFolder folder;
    folder.path = machine.currentDirectory;
    const FolderListing listing = listFolder(folder.path);
    folder.readable = listing.readable;

    if (kind == ChooserKind::SetupFolders) {
        ChooserEntry here;
        here.kind = ChooserEntry::Kind::UseThisFolder;
        here.holdsSetupFile = holdsSetupFile(folder.path);
        folder.entries.push_back(here);
    }
    if (!isTopFolder(folder.path)) {
        folder.entries.push_back(folderEntry(ChooserEntry::Kind::Up, ".."));
    } else {
        // The way to the other drives, where ".." would be. They are not read here: a drive
        // without its disc or card would only say so, and a far one would keep the list
        // waiting.
        for (const std::filesystem::path& drive : drives) {
            // The drive being shown is left out of the list and only marks the folder as a drive's
            // top.
            if (sameTopFolder(drive, folder.path.root_path()))
                folder.isDriveTop = true;
            else
                folder.entries.push_back(folderEntry(ChooserEntry::Kind::Drive, drive));
        }
    }
    for (const FolderEntry& entry : listing.entries) {
        if (!entry.isFolder)
            continue;
        ChooserEntry sub = folderEntry(ChooserEntry::Kind::Folder, entry.name);
        // This lists every subfolder once more, one level down, so the cost grows with their
        // number; the level chooser does without it.
        if (kind == ChooserKind::SetupFolders)
            sub.holdsSetupFile = holdsSetupFile(folder.path / entry.name);
        folder.entries.push_back(sub);
    }
    if (kind == ChooserKind::Levels && listing.readable) {
        addLevels(folder, listing);
    }
    return folder;
}

// Prefers the first level, then "use this folder", then "..", then a subfolder. Index 0 is also
// the answer for an empty list, so a caller must check for that before using it.
size_t firstSelection(const ChooserFolder& folder) {
    for (size_t i = 0; i < folder.entries.size(); ++i) {
        if (folder.entries[i].kind == ChooserEntry::Kind::Level)
            return i;
    }
    for (size_t i = 0; i < folder.entries.size(); ++i) {
        if (folder.entries[i].kind == ChooserEntry::Kind::UseThisFolder)
            return i;
    }
    for (const ChooserEntry::Kind kind : {ChooserEntry::Kind::Up, ChooserEntry::Kind::Folder}) {
        for (size_t i = 0; i < folder.entries.size(); ++i) {
            if (folder.entries[i].kind == kind)
                return i;
        }
    }
    return 0;
}

size_t addFoundLevel(ChooserFolder& folder, const std::filesystem::path& name) {
    auto at = folder.entries.begin();
    while (at != folder.entries.end() &&
           (at->kind != ChooserEntry::Kind::Level || listedBefore(at->name, name)))
        ++at;
    const size_t index = static_cast<size_t>(at - folder.entries.begin());
    folder.entries.insert(at, levelEntry(name));
    ++folder.levelCount;
    return index;
}

// Compares exactly, so the name must come in capitals as dosName holds it. The pointer leads into
// the folder's entries and is good only until they are next added to or replaced.
const ChooserEntry* findLevel(const ChooserFolder& folder, const std::string& levelFileName) {
    for (const ChooserEntry& entry : folder.entries) {
        if (entry.kind == ChooserEntry::Kind::Level && entry.nameFault == GameNameFault::None &&
            entry.dosName == levelFileName)
            return &entry;
    }
    return nullptr;
}

}  // namespace qx
