// What a chooser lists in a folder, with the system's drives given by the test: the way to
// the other drives at the top of a drive, nothing of them elsewhere or without drives.
#include "chooser/chooser_entries.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "chooser/chooser_screen.h"
#include "dos/folder_listing.h"
#include "pc/machine.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_host.h"

namespace qx {
namespace {

namespace fs = std::filesystem;
using Kind = ChooserEntry::Kind;

// An entry as "KIND name": "drive /x/", "folder levels", "level CASTLE.QX".
std::string describe(const ChooserEntry& entry) {
    switch (entry.kind) {
        case Kind::UseThisFolder:
            return "use this folder";
        case Kind::Up:
            return "up";
        case Kind::Drive:
            return "drive " + entry.name.string();
        case Kind::Folder:
            return "folder " + entry.name.string();
        case Kind::Level:
            return "level " + entry.dosName;
        case Kind::AbandonedLevels:
            return "abandoned levels";
        case Kind::Abandoned:
            return "abandoned " + entry.dosName;
    }
    return "?";
}

ChooserEntry makeEntry(Kind kind, const std::string& name) {
    ChooserEntry made;
    made.kind = kind;
    if (kind == Kind::Level)
        made.dosName = name;
    else
        made.name = name;
    return made;
}

std::vector<std::string> describe(const ChooserFolder& folder) {
    std::vector<std::string> lines;
    for (const ChooserEntry& entry : folder.entries)
        lines.push_back(describe(entry));
    return lines;
}

// The subfolders of folder as the chooser lists them.
std::vector<std::string> foldersOf(const fs::path& folder) {
    std::vector<std::string> lines;
    for (const FolderEntry& entry : listFolder(folder).entries) {
        if (entry.isFolder)
            lines.push_back("folder " + entry.name.string());
    }
    return lines;
}

std::vector<std::string> joined(std::vector<std::string> first,
                                const std::vector<std::string>& then) {
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

class ChooserEntriesTest : public testing::Test {
  protected:
    ChooserEntriesTest() {
        fs::create_directory(game / "levels");
        game.write("castle.qx", "#1\r\n$1\r\n15\r\n10\r\nn\r\n");
    }

    ChooserFolder read(const fs::path& folder, ChooserKind kind,
                       const std::vector<fs::path>& drives) {
        machine.currentDirectory = folder;
        return readChooserFolder(machine, kind, drives);
    }

    test::TempFolder game{"qxentries-"};
    test::TestHost host;
    Machine machine{host, {}, game.path()};
};

// On POSIX systems "/" is the one top folder; a drive named in the list need not exist, as a
// drive without its disc or card: it is listed, never read.
TEST_F(ChooserEntriesTest, TheOtherDrivesAreListedAtTheTopOfADriveOnly) {
    const fs::path missingDrive = game / "no disc in this drive";
    const std::vector<fs::path> drives = {"/", missingDrive, game / "levels"};
    struct Case {
        const char* name;
        fs::path folder;
        ChooserKind kind;
        std::vector<fs::path> drives;
        std::vector<std::string> entries;
        bool isDriveTop;
    };
    const std::vector<std::string> rootFolders = foldersOf("/");
    const Case cases[] = {
        {"top of a drive, with other drives", "/", ChooserKind::Levels, drives,
         joined({"drive " + missingDrive.string(), "drive " + (game / "levels").string()},
                rootFolders),
         true},
        {"top of a drive, the setup chooser", "/", ChooserKind::SetupFolders, drives,
         joined({"use this folder", "drive " + missingDrive.string(),
                 "drive " + (game / "levels").string()},
                rootFolders),
         true},
        {"top of the only drive", "/", ChooserKind::Levels, {"/"}, rootFolders, true},
        {"a folder below the top, drives there",
         game.path(),
         ChooserKind::Levels,
         drives,
         {"up", "folder levels", "level CASTLE.QX"},
         false},
        {"top of the file system without drives (POSIX)",
         "/",
         ChooserKind::Levels,
         {},
         rootFolders,
         false},
        {"a folder below the top without drives",
         game.path(),
         ChooserKind::SetupFolders,
         {},
         {"use this folder", "up", "folder levels"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ChooserFolder folder = read(c.folder, c.kind, c.drives);
        EXPECT_EQ(describe(folder), c.entries);
        EXPECT_EQ(folder.isDriveTop, c.isDriveTop);
        EXPECT_TRUE(folder.readable);
        for (const ChooserEntry& entry : folder.entries)
            EXPECT_FALSE(entry.kind == Kind::Drive && entry.holdsSetupFile) << describe(entry);
    }
}

// At the top of a drive without levels, the selection starts on its own first folder, not
// on another drive; elsewhere as before.
TEST_F(ChooserEntriesTest, TheSelectionStartsOnTheDrivesOwnFolders) {
    ChooserFolder folder;
    for (const char* name : {"D:\\", "E:\\"})
        folder.entries.push_back(makeEntry(Kind::Drive, name));
    EXPECT_EQ(firstSelection(folder), 0u);
    folder.entries.push_back(makeEntry(Kind::Folder, "Games"));
    EXPECT_EQ(firstSelection(folder), 2u);
    folder.entries.push_back(makeEntry(Kind::Level, "CASTLE.QX"));
    EXPECT_EQ(firstSelection(folder), 3u);
    folder.entries.insert(folder.entries.begin(), makeEntry(Kind::Up, ".."));
    folder.entries.pop_back();
    EXPECT_EQ(firstSelection(folder), 0u);
}

// A drive is drawn as a folder is, its kind in the column after the name; a drive that
// cannot be read says so.
TEST_F(ChooserEntriesTest, ADriveShowsAsAFolderEntry) {
    ChooserFolder folder;
    folder.path = "/";
    folder.isDriveTop = true;
    folder.readable = false;
    folder.entries.push_back(makeEntry(Kind::Drive, "D:\\"));
    folder.entries.push_back(makeEntry(Kind::Folder, "Games"));
    ChooserView view;
    view.folder = &folder;
    view.selection = 1;
    drawChooserScreen(machine, ChooserKind::Levels);
    drawChooserPanel(machine, view);
    const auto row = [&](int screenRow) {
        std::string text;
        for (int column = 0; column < 80; ++column)
            text.push_back(
                static_cast<char>(machine.adapter.text[(screenRow - 1) * 80 + column].character));
        return text;
    };
    // The colours of a row's name (its first cell) and of its kind.
    const auto colours = [&](int screenRow) {
        return std::vector<uint8_t>{machine.adapter.text[(screenRow - 1) * 80 + 8].attribute,
                                    machine.adapter.text[(screenRow - 1) * 80 + 51].attribute};
    };
    EXPECT_EQ(row(8).substr(8, 4), "D:\\ ");
    EXPECT_EQ(row(8).substr(51, 8), "<DRIVE> ");
    EXPECT_EQ(row(9).substr(8, 6), "Games ");
    EXPECT_EQ(row(9).substr(51, 9), "<FOLDER> ");
    EXPECT_EQ(row(20).substr(6, 53), "THIS DRIVE CANNOT BE READ: IS A DISC OR A CARD IN IT?");

    // In a folder entry's colours, selected and not.
    const std::vector<uint8_t> driveAsIs = colours(8);
    const std::vector<uint8_t> folderSelected = colours(9);
    view.selection = 0;
    drawChooserPanel(machine, view);
    EXPECT_EQ(colours(8), folderSelected);
    EXPECT_EQ(colours(9), driveAsIs);
    EXPECT_NE(driveAsIs, folderSelected);
}

}  // namespace
}  // namespace qx
