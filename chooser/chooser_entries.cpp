#include "chooser/chooser_entries.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "dos/byte_file.h"
#include "dos/dos_names.h"
#include "dos/folder_listing.h"
#include "dos/os/os_files.h"
#include "editor/level_info.h"
#include "editor/level_reader.h"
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

// Reads a level of the current directory as the editor would continue it.
ChooserEntry levelEntry(Machine& machine, const std::string& name) {
    ChooserEntry entry;
    entry.kind = ChooserEntry::Kind::Level;
    entry.dosName = name;
    ByteFile file(machine);
    if (file.tryOpen(name) != 0) {
        entry.readable = false;
        return entry;
    }
    // Read as it streams in, as the editor reads a level it continues: any length, in the
    // same small memory.
    LevelInfoCounter counter;
    LevelReader reader([&](const LevelRecord& record) {
        counter.add(record);
        if (record.isCompleteStartMarker()) {
            entry.player1Start = entry.player1Start || record.player == 1;
            entry.player2Start = entry.player2Start || record.player == 2;
        }
    });
    std::vector<uint8_t> piece(64 * 1024);
    while (!reader.stopped()) {
        const size_t got = file.read(piece.data(), piece.size());
        if (got == 0)
            break;
        reader.read(std::span<const uint8_t>(piece.data(), got));
    }
    file.close();
    reader.finish();
    if (const std::vector<LevelProblem> stopping = problemsStoppingContinuing(reader.problems());
        !stopping.empty()) {
        entry.problemLine =
            static_cast<int>(std::clamp<int64_t>(stopping.front().line, 1, INT32_MAX));
    }
    entry.bricks = static_cast<int>(std::min<int64_t>(counter.result().bricks, INT32_MAX));
    return entry;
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
        if (kind == ChooserKind::SetupFolders)
            sub.holdsSetupFile = holdsSetupFile(folder.path / entry.name);
        folder.entries.push_back(sub);
    }
    if (kind == ChooserKind::Levels && listing.readable) {
        std::vector<std::string> names = findFiles(machine, "*.qx");
        std::sort(names.begin(), names.end());
        names.erase(std::unique(names.begin(), names.end()), names.end());
        for (const std::string& name : names)
            folder.entries.push_back(levelEntry(machine, name));
        folder.levelCount = names.size();
    }
    return folder;
}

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

const ChooserEntry* findLevel(const ChooserFolder& folder, const std::string& levelFileName) {
    for (const ChooserEntry& entry : folder.entries) {
        if (entry.kind == ChooserEntry::Kind::Level && entry.dosName == levelFileName)
            return &entry;
    }
    return nullptr;
}

}  // namespace qx
