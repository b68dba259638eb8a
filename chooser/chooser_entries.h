#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "dos/game_names.h"

namespace qx {

class Machine;

// What a chooser lists: levels and folders for the level editor, folders alone for the
// setup screen.
enum class ChooserKind { Levels, SetupFolders };

struct ChooserEntry {
    // AbandonedLevels: the way to the levels ESC threw away; Abandoned: one of them.
    enum class Kind { UseThisFolder, Up, Drive, Folder, Level, AbandonedLevels, Abandoned };
    Kind kind = Kind::Level;
    // Folder and Level: its name on disk, by which it is opened. Drive: its top folder
    // ("D:\").
    std::filesystem::path name;
    // Level: its name for the screen in code page 437: the DOS name ("CASTLE.QX") of a level
    // the game can take, else the name on disk as it is spelt ("my big castle.qx").
    // Abandoned: its DOS name, "CASTLE.QX".
    std::string dosName;
    // Abandoned: when ESC threw it away, "2027-01-03 11:37:25"; name is its kept copy.
    std::string when;
    // Level: what keeps the game from taking the file by its name (then it is listed, and
    // marked, but not opened).
    GameNameFault nameFault = GameNameFault::None;
    // Level: whether its file has been read yet (a folder's levels are read after the list
    // is shown: readLevelEntry). Then what it holds: readable is false when it could not be
    // read; problemLine is the first line the editor could not have written (0: none), so
    // it cannot be continued, and problem what is wrong there.
    bool read = false;
    bool readable = true;
    int problemLine = 0;
    std::string problem;
    int bricks = 0;
    bool player1Start = false;
    bool player2Start = false;
    // UseThisFolder and Folder of the setup chooser: the folder holds a setup.qx1.
    bool holdsSetupFile = false;
};

// One folder as a chooser shows it: the machine's current directory.
struct ChooserFolder {
    std::filesystem::path path;
    bool readable = true;
    // The folder is the top folder of one of the drives.
    bool isDriveTop = false;
    std::vector<ChooserEntry> entries;
    size_t levelCount = 0;
    // Level chooser: the other files, which are levels when their first line is "#1"; they
    // are looked into after the list is shown (LevelScan), and listed once found to be.
    std::vector<std::filesystem::path> candidates;
    size_t candidatesLookedInto = 0;
};

// Lists the machine's current directory: "use this folder" (setup chooser only), ".." (but
// at the top of the file system), at the top of a drive the other drives (of drives, the
// system's drive top folders: os::driveTopFolders), the subfolders, and every file named
// .qx in any case, marked when the game cannot take it by its name. The folder is read
// once; the levels are listed by name but not read, and the other files are candidates:
// see LevelScan. The drives are listed unread: one that is not ready shows so once entered.
ChooserFolder readChooserFolder(Machine& machine, ChooserKind kind,
                                const std::vector<std::filesystem::path>& drives);

// Where the selection starts in a folder: the setup chooser on "use this folder"; the
// level chooser on the first level, else on "..", else on the first folder (at the top of a
// drive, its own folders before the other drives), else on the first entry.
size_t firstSelection(const ChooserFolder& folder);

// Lists a level found among the candidates (a file whose first line is "#1") in its place
// in the list; gives that place.
size_t addFoundLevel(ChooserFolder& folder, const std::filesystem::path& name);

// The level of that DOS name ("CASTLE.QX") in the folder, if it is listed.
const ChooserEntry* findLevel(const ChooserFolder& folder, const std::string& levelFileName);

}  // namespace qx
