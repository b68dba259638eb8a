// The chooser's levels read after the list is shown: the shown ones first, then the rest in
// list order, a long one in several pieces, and one that is about to be opened at once.
#include "chooser/level_scan.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "tests/editor/editor_test_support.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_host.h"

namespace qx {
namespace {

namespace fs = std::filesystem;

class LevelScanTest : public testing::Test {
  protected:
    LevelScanTest() {
        for (int i = 1; i <= 30; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "L%02d.QX", i);
            game.write(name, test::levelText({"#1", "15", "10", "$2", "25", "10", "w"}));
        }
        machine.currentDirectory = game.path();
        folder = readChooserFolder(machine, ChooserKind::Levels, {});
    }

    // The list positions of the levels read so far.
    std::vector<size_t> readLevels() const {
        std::vector<size_t> read;
        for (size_t i = 0; i < folder.entries.size(); ++i) {
            if (folder.entries[i].read)
                read.push_back(i);
        }
        return read;
    }

    size_t levelAt(int number) const { return static_cast<size_t>(number); }  // after ".."

    test::TempFolder game{"qxscan-"};
    test::TestHost host;
    Machine machine{host, {}, game.path()};
    ChooserFolder folder;
};

TEST_F(LevelScanTest, TheShownLevelsAreReadFirstThenTheRestInOrder) {
    ASSERT_EQ(folder.entries.size(), 31u);
    EXPECT_TRUE(readLevels().empty()) << "the list is shown before any level is read";
    LevelScan scan(folder);
    // Rows 20 to 22 on the screen.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(scan.step(levelAt(20), 3).changed);
    EXPECT_EQ(readLevels(), (std::vector<size_t>{20, 21, 22}));
    EXPECT_TRUE(scan.step(levelAt(20), 3).changed);
    EXPECT_EQ(readLevels(), (std::vector<size_t>{1, 20, 21, 22}));
    while (!scan.done())
        scan.step(0, 10);
    EXPECT_EQ(readLevels().size(), 30u);
    const ChooserEntry& level = folder.entries[levelAt(30)];
    EXPECT_EQ(level.dosName, "L30.QX");
    EXPECT_EQ(level.bricks, 1);
    EXPECT_FALSE(level.player1Start);
    EXPECT_TRUE(level.player2Start);
}

TEST_F(LevelScanTest, ALongLevelIsReadInPiecesAndOneAboutToOpenAtOnce) {
    std::string bricks = "#1\r\n";
    while (bricks.size() < 300 * 1024)
        bricks += "15\r\n10\r\n";
    game.write("L01.QX", bricks + "$1\r\n15\r\n10\r\nn\r\n");
    LevelScan scan(folder);
    int steps = 0;
    while (!scan.step(0, 1).changed)
        ++steps;
    EXPECT_GE(steps, 3) << "a long level in one go would keep the keys waiting";
    EXPECT_TRUE(folder.entries[1].player1Start);

    scan.finish(levelAt(25));
    EXPECT_EQ(readLevels(), (std::vector<size_t>{1, 25}));
}

TEST_F(LevelScanTest, WhatALevelHoldsIsTold) {
    game.write("L02.QX", test::levelText({"#1", "15", "10", "x"}));
    game.write("L04.QX", "");
    LevelScan scan(folder);
    scan.finish(2);
    scan.finish(4);
    EXPECT_EQ(folder.entries[2].problemLine, 4);
    EXPECT_FALSE(folder.entries[2].problem.empty());
    EXPECT_TRUE(folder.entries[2].readable);
    EXPECT_EQ(folder.entries[4].bricks, 0);
    EXPECT_EQ(folder.entries[4].problemLine, 1) << "an empty file is no level";
}

// Files not named .qx are looked into before the rest of the levels are read: those whose
// first line is "#1" are listed in their place, the others not.
TEST_F(LevelScanTest, FilesBeginningAsLevelsAreFoundAndListedInTheirPlace) {
    game.write("L05 backup", test::levelText({"#1", "15", "10"}));
    game.write("L05 unix", "#1\n15\n10\n");
    game.write("notes.txt", "#10 is not a level\r\n");
    game.write("picture.png", "\x89PNG");
    folder = readChooserFolder(machine, ChooserKind::Levels, {});
    ASSERT_EQ(folder.candidates.size(), 4u);
    LevelScan scan(folder);
    std::vector<size_t> added;
    ScanStep step;
    for (int i = 0; i < 4; ++i) {
        step = scan.step(0, 0);
        if (step.added)
            added.push_back(*step.added);
    }
    // In name order, a blank before a full stop.
    EXPECT_EQ(added, (std::vector<size_t>{5, 6}));
    EXPECT_EQ(folder.entries[5].dosName, "L05 backup");
    EXPECT_EQ(folder.entries[5].nameFault, GameNameFault::NotQx);
    EXPECT_EQ(folder.entries[6].dosName, "L05 unix");
    EXPECT_EQ(folder.entries[7].dosName, "L05.QX");
    EXPECT_EQ(folder.levelCount, 32u);
    EXPECT_TRUE(readLevels().empty()) << "the candidates come before the levels are read";
    while (!scan.done())
        scan.step(0, 0);
    EXPECT_EQ(readLevels().size(), 32u);
}

}  // namespace
}  // namespace qx
