/*
 * Checks how the thirteen settings and the key files travel between memory and disk, in-process,
 * on the SetupFixture's machine and temporary folder. The reading tests put raw bytes in setup.qx1
 * and compare the parsed settings, or the run-time error that ended the read. The saving tests
 * write through the file set or saveSettings, then compare file bytes and the folder's entries.
 * Calls that may halt the machine run inside runUntilHalt, where -1 means that the body returned
 * and another value is the exit code. Each test builds its own fixture, so no files or state pass
 * from one to the next.
 */
#include "setup/settings_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dos/file_set.h"
#include "dos/program_end.h"
#include "tests/setup/setup_test_support.h"

namespace qx::test {
namespace {

// The files EXIT AND SAVE writes for these settings and, for each player given keys, that
// player's key file, saved as it saves them.
void saveSetupFiles(Machine& machine, const GameSettings& settings,
                    const std::vector<std::pair<int, PlayerKeys>>& keys = {}) {
    SetupRecords records;
    records.settings = settings;
    // Players are numbered from 1 while both arrays start at 0, so player 2's keys go to index 1.
    // The captured flag has to be set along with the keys, as it decides whether that player's key
    // file is written.
    for (const auto& [player, playerKeys] : keys) {
        records.playerKeys[player - 1] = playerKeys;
        records.keysCaptured[player - 1] = 1;
    }
    // A failed save does not come back as a return value: it halts the machine, so callers wrap
    // this helper in runUntilHalt.
    saveFileSet(machine, settingsFileSet(records));
}

// Builds a GameSettings from the 13 values in the setup file's line order.
GameSettings fromLines(int16_t lives, int32_t points, int16_t length, int16_t speed,
                       int16_t plotsToTake, int16_t incLengthBy, int16_t incPointsBy,
                       int16_t maxRemoteBombs, int16_t pointsToOpponent, int16_t collision,
                       int16_t mineCost, int16_t remoteBombCost, int16_t wallCost) {
    GameSettings s;
    s.lives = lives;
    // Only points is 32 bits wide. The other twelve are int16_t, so an expected value must be
    // given as it looks after wrapping, such as -25536 for a file line of 40000.
    s.points = points;
    s.length = length;
    s.speed = speed;
    s.plotsToTake = plotsToTake;
    s.incLengthBy = incLengthBy;
    s.incPointsBy = incPointsBy;
    s.maxRemoteBombs = maxRemoteBombs;
    s.pointsToOpponent = pointsToOpponent;
    s.collision = collision;
    s.mineCost = mineCost;
    s.remoteBombCost = remoteBombCost;
    s.wallCost = wallCost;
    return s;
}

// Each value equals its line number, so two fields swapped by the reader or the writer show up as
// a mismatch.
const std::string kThirteenLines =
    "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11\r\n12\r\n13\r\n";
const GameSettings kOneToThirteen = fromLines(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13);

// The name becomes part of the GoogleTest test name, so it must be unique in its suite and hold
// only letters, digits or underscores.
struct ReadCase {
    const char* name;
    std::string bytes;
    GameSettings expected;
};

class ReadSetupFileTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadSetupFileTest, GivesTheValuesOfTheLines) {
    SetupFixture f;
    f.folder.write("setup.qx1", GetParam().bytes);
    // Every field starts at -1, so a zero in the result was stored by the reader and is not left
    // over. The cases where the text ends early depend on this.
    GameSettings settings = fromLines(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    // A halt would leave the settings half read, so the comparison below is made only when the
    // read returned.
    ASSERT_EQ(f.runUntilHalt([&] { readSetupFile(f.machine, settings); }), -1);
    EXPECT_EQ(settings, GetParam().expected) << visible(GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, ReadSetupFileTest,
    ::testing::Values(
        ReadCase{"LineOrder", kThirteenLines, kOneToThirteen},
        ReadCase{"BlankLinesAreSkipped",
                 "\r\n1\r\n\r\n\r\n2\r\n3\r\n  \r\n4\r\n5\r\n6\r\n\t\r\n7\r\n8\r\n9\r\n10\r\n"
                 "11\r\n12\r\n\r\n13\r\n",
                 kOneToThirteen},
        ReadCase{"TextAfterANumberIsSkipped",
                 "1 34\r\n2\tand more\r\n3 x\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11\r\n12\r\n"
                 "13 999\r\n",
                 kOneToThirteen},
        ReadCase{"BlanksAndTabsBeforeANumber",
                 "  1\r\n\t2\r\n 3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11\r\n12\r\n13\r\n",
                 kOneToThirteen},
        ReadCase{"NoLineEndAfterTheLastNumber",
                 "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11\r\n12\r\n13",
                 kOneToThirteen},
        ReadCase{"LinesAfterTheThirteenthAreNotRead", kThirteenLines + "14\r\nrubbish\r\n",
                 kOneToThirteen},
        ReadCase{"LfOnlyLinesGiveTheFirstValueOnly", "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n",
                 fromLines(1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)},
        ReadCase{"CrOnlyLinesAreLines", "1\r2\r3\r4\r5\r6\r7\r8\r9\r10\r11\r12\r13\r",
                 kOneToThirteen},
        ReadCase{"CtrlZEndsTheText",
                 "1\r\n2\r\n3\r\n\x1a"
                 "4\r\n5\r\n6\r\n",
                 fromLines(1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)},
        ReadCase{"CtrlZRightAfterANumber", "1\r\n2\x1a\r\n3\r\n",
                 fromLines(1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)},
        ReadCase{"EarlyEndGivesZeros", "3\r\n1000\r\n20\r\n50\r\n",
                 fromLines(3, 1000, 20, 50, 0, 0, 0, 0, 0, 0, 0, 0, 0)},
        ReadCase{"EmptyFileGivesZeros", "", GameSettings{}},
        ReadCase{
            "NegativeValues",
            "-5\r\n-100000\r\n-3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n-1\r\n11\r\n12\r\n-32768\r\n",
            fromLines(-5, -100000, -3, 4, 5, 6, 7, 8, 9, -1, 11, 12, -32768)},
        ReadCase{"PlusSign", "+7\r\n+99900\r\n",
                 fromLines(7, 99900, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)},
        ReadCase{"PointsKeepsAll32Bits", "1\r\n2147483647\r\n",
                 fromLines(1, 2147483647, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)},
        ReadCase{"PointsBeyond16Bits", "1\r\n99900\r\n",
                 fromLines(1, 99900, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)},
        ReadCase{"SixteenBitFieldsKeepTheLow16Bits",
                 "65537\r\n0\r\n40000\r\n-32769\r\n32768\r\n2147483647\r\n-2147483648\r\n65536\r\n"
                 "-65535\r\n131073\r\n100000\r\n-1\r\n32767\r\n",
                 fromLines(1, 0, -25536, 32767, -32768, -1, 0, 0, 1, 1, -31072, -1, 32767)}),
    [](const auto& info) { return std::string(info.param.name); });

// The error is the exit code expected from the halt, as runUntilHalt returns it.
struct ErrorCase {
    const char* name;
    std::string bytes;
    int error;
};

class ReadSetupFileErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ReadSetupFileErrorTest, EndsTheProgramWithTheRunTimeError) {
    SetupFixture f;
    f.folder.write("setup.qx1", GetParam().bytes);
    GameSettings settings;
    EXPECT_EQ(f.runUntilHalt([&] { readSetupFile(f.machine, settings); }), GetParam().error)
        << visible(GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(Rules, ReadSetupFileErrorTest,
                         ::testing::Values(ErrorCase{"Letters", "3\r\nlots\r\n", 106},
                                           ErrorCase{"DigitsFollowedByLetters", "12abc\r\n", 106},
                                           ErrorCase{"LettersOnALaterLine",
                                                     kThirteenLines.substr(0, 20) + "x1\r\n", 106},
                                           ErrorCase{"Beyond32Bits", "1\r\n2147483648\r\n", 106},
                                           ErrorCase{"Below32Bits", "1\r\n-2147483649\r\n", 106},
                                           ErrorCase{"SignAlone", "-\r\n", 106}),
                         [](const auto& info) { return std::string(info.param.name); });

// The fixture's folder starts without a setup.qx1, so opening it fails with run-time error 2, file
// not found.
TEST(ReadSetupFile, MissingFileIsError2) {
    SetupFixture f;
    GameSettings settings;
    EXPECT_EQ(f.runUntilHalt([&] { readSetupFile(f.machine, settings); }), 2);
}

// On a case-sensitive file system SETUP.QX1 and setup.qx1 are different names, so the reader has
// to match the name without regard to case.
TEST(ReadSetupFile, FindsTheFileWhateverItsCase) {
    SetupFixture f;
    f.folder.write("SETUP.QX1", kThirteenLines);
    GameSettings settings;
    ASSERT_EQ(f.runUntilHalt([&] { readSetupFile(f.machine, settings); }), -1);
    EXPECT_EQ(settings, kOneToThirteen);
}

TEST(SaveSetupFile, WritesThirteenLinesInLineOrder) {
    SetupFixture f;
    ASSERT_EQ(f.runUntilHalt([&] { saveSetupFiles(f.machine, kOneToThirteen); }), -1);
    EXPECT_EQ(visible(f.folder.read("setup.qx1")), visible(kThirteenLines));
}

TEST(SaveSetupFile, WritesNegativeAndWideValuesInShortestDecimal) {
    SetupFixture f;
    const GameSettings settings =
        fromLines(-5, 99900, 0, -32768, 32767, 100, 10000, 0, 32700, 2, -1, 10000, 0);
    ASSERT_EQ(f.runUntilHalt([&] { saveSetupFiles(f.machine, settings); }), -1);
    EXPECT_EQ(visible(f.folder.read("setup.qx1")),
              visible("-5\r\n99900\r\n0\r\n-32768\r\n32767\r\n100\r\n10000\r\n0\r\n32700\r\n"
                      "2\r\n-1\r\n10000\r\n0\r\n"));
    // No key files were asked for, so setup.qx1 must be the only entry, with no helper file left
    // behind by the save.
    EXPECT_EQ(f.folder.entries(), std::vector<std::string>{"setup.qx1"});
}

TEST(SaveSetupFile, ReadingBackGivesTheSameValues) {
    SetupFixture f;
    // The lowest 32-bit value is written as a subtraction because 2147483648 does not fit in an
    // int, and the minus sign is applied only after the literal has its type.
    const GameSettings settings =
        fromLines(-5, -2147483647 - 1, 7, -32768, 32767, 1, 2, 3, 4, 5, 6, 7, 8);
    GameSettings readBack;
    ASSERT_EQ(f.runUntilHalt([&] {
        saveSetupFiles(f.machine, settings);
        readSetupFile(f.machine, readBack);
    }),
              -1);
    EXPECT_EQ(readBack, settings);
}

TEST(SaveSetupFile, AFileReadWithExtraLinesIsWrittenWithThirteen) {
    SetupFixture f;
    f.folder.write("setup.qx1",
                   "1 a\r\n\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n"
                   "11\r\n12\r\n13\r\n14\r\n15\r\n");
    GameSettings settings;
    ASSERT_EQ(f.runUntilHalt([&] {
        readSetupFile(f.machine, settings);
        saveSetupFiles(f.machine, settings);
    }),
              -1);
    EXPECT_EQ(visible(f.folder.read("setup.qx1")), visible(kThirteenLines));
}

TEST(SaveSetupFile, KeepsTheSpellingOfTheFileOnDisk) {
    SetupFixture f;
    f.folder.write("SETUP.QX1", "9\r\n");
    ASSERT_EQ(f.runUntilHalt([&] { saveSetupFiles(f.machine, kOneToThirteen); }), -1);
    // A single entry shows that the existing file was replaced under its own name. A save that
    // used the lower-case name would leave two files on a case-sensitive file system.
    EXPECT_EQ(f.folder.entries(), std::vector<std::string>{"SETUP.QX1"});
    EXPECT_EQ(f.folder.read("SETUP.QX1"), kThirteenLines);
}

TEST(SaveSetupFile, ARefusedReadOnlyFileIsLeftAsItWas) {
    SetupFixture f;
    f.folder.write("setup.qx1", "old\r\n");
    ASSERT_EQ(chmod((f.folder.path() / "setup.qx1").c_str(), 0444), 0);
    // Error 5 is file access denied. The checks that follow make sure the refusal came before any
    // byte was changed, and that no partly written file stays in the folder.
    EXPECT_EQ(f.runUntilHalt([&] { saveSetupFiles(f.machine, kOneToThirteen); }), 5);
    EXPECT_EQ(f.folder.read("setup.qx1"), "old\r\n");
    EXPECT_EQ(f.folder.entries(), std::vector<std::string>{"setup.qx1"});
}

TEST(SavePlayerKeyFile, WritesEachKeyByteInCaptureOrder) {
    SetupFixture f;
    PlayerKeys keys;
    keys.up = 'w';
    keys.down = 's';
    keys.left = 'a';
    keys.right = 'd';
    // Carriage return, NUL, line feed and 255 are chosen because text handling could drop or
    // translate them. Each must reach the file as one raw byte.
    keys.mine = 13;
    keys.rbomb = 0;
    keys.wall = 10;
    keys.launch = 255;
    ASSERT_EQ(f.runUntilHalt([&] {
        saveSetupFiles(f.machine, kOneToThirteen, {{1, keys}, {2, PlayerKeys{}}});
    }),
              -1);
    // Eight keys of one byte plus CR LF make 24 bytes. The length is passed explicitly because the
    // NUL written for rbomb would otherwise end the string at byte 15.
    EXPECT_EQ(f.folder.read("p1keys.qx1"),
              std::string("w\r\ns\r\na\r\nd\r\n\r\r\n\0\r\n\n\r\n\xff\r\n", 24));
    // A default PlayerKeys holds zeros, and with its captured flag set it is still written, as
    // eight lines of a NUL byte. Each piece needs its length of 3, or it would be empty.
    EXPECT_EQ(f.folder.read("p2keys.qx1"), std::string("\0\r\n", 3) + std::string("\0\r\n", 3) +
                                               std::string("\0\r\n", 3) + std::string("\0\r\n", 3) +
                                               std::string("\0\r\n", 3) + std::string("\0\r\n", 3) +
                                               std::string("\0\r\n", 3) + std::string("\0\r\n", 3));
}

// The first two flags go into the records as they are, and the last two say which key files must
// have changed.
struct SaveCase {
    const char* name;
    uint8_t player1Captured;
    uint8_t player2Captured;
    bool player1Written;
    bool player2Written;
};

class SaveSettingsTest : public ::testing::TestWithParam<SaveCase> {};

TEST_P(SaveSettingsTest, WritesTheKeyFilesOfTheCapturedPlayersOnly) {
    SetupFixture f;
    // All three files exist beforehand with known contents, so an untouched file can be told from
    // a rewritten one. The upper-case P1KEYS.QX1 also checks that a key file keeps its spelling on
    // disk.
    f.folder.write("setup.qx1", "old setup");
    f.folder.write("P1KEYS.QX1", "old p1");
    f.folder.write("p2keys.qx1", "old p2");
    SetupRecords records;
    records.settings = kOneToThirteen;
    // The players get different first keys, so writing one player's keys to the other's file would
    // fail the checks on the first line.
    records.playerKeys[0].up = '1';
    records.playerKeys[1].up = '2';
    records.keysCaptured = {GetParam().player1Captured, GetParam().player2Captured};
    ASSERT_EQ(f.runUntilHalt([&] { saveSettings(f.machine, records); }), -1);

    EXPECT_EQ(f.folder.read("setup.qx1"), kThirteenLines);
    const std::string p1 = f.folder.read("P1KEYS.QX1");
    const std::string p2 = f.folder.read("p2keys.qx1");
    // The old text must survive exactly when that player's keys were not captured, while setup.qx1
    // is rewritten in every case.
    EXPECT_EQ(p1 == "old p1", !GetParam().player1Written);
    EXPECT_EQ(p2 == "old p2", !GetParam().player2Written);
    if (GetParam().player1Written) {
        EXPECT_EQ(p1.size(), 24u);
        EXPECT_EQ(p1.substr(0, 3), "1\r\n");
    }
    if (GetParam().player2Written) {
        EXPECT_EQ(p2.size(), 24u);
        EXPECT_EQ(p2.substr(0, 3), "2\r\n");
    }
    EXPECT_EQ(f.folder.entries(),
              (std::vector<std::string>{"P1KEYS.QX1", "p2keys.qx1", "setup.qx1"}));
}

INSTANTIATE_TEST_SUITE_P(Players, SaveSettingsTest,
                         ::testing::Values(SaveCase{"NoneCaptured", 0, 0, false, false},
                                           SaveCase{"Player1Only", 1, 0, true, false},
                                           SaveCase{"Player2Only", 0, 1, false, true},
                                           SaveCase{"Both", 1, 1, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SaveSettings, CreatesAMissingKeyFileWithTheProgramsSpelling) {
    SetupFixture f;
    f.folder.write("setup.qx1", kThirteenLines);
    SetupRecords records;
    records.keysCaptured = {0, 1};
    ASSERT_EQ(f.runUntilHalt([&] { saveSettings(f.machine, records); }), -1);
    EXPECT_EQ(f.folder.entries(), (std::vector<std::string>{"p2keys.qx1", "setup.qx1"}));
}

}  // namespace
}  // namespace qx::test
