/*
 * Runs the main menu on a scripted machine and reads the result back from the text screen, where
 * the selected label is white and the others are black. showMenu builds the start-up picture, the
 * test queues keys, and runMainMenu takes them until ESC or EXIT AND SAVE ends it. Sub-screens
 * read from the same queue, so a script must hold the keys for a sub-screen and then those for the
 * menu. After a sub-screen the highlight is back on the first entry, and moves are counted from
 * there again.
 */
#include "setup/main_menu.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dos/console.h"
#include "setup/settings_files.h"
#include "tests/setup/setup_test_support.h"

namespace qx::test {
namespace {

constexpr uint8_t kWhiteOnGrey = attr(kWhite, kLightGray);
constexpr uint8_t kBlackOnGrey = attr(kBlack, kLightGray);

// Top to bottom: the label with index i stands in window row 2 + 2 * i, so EXIT AND SAVE, index 5,
// is in row 12.
const std::vector<std::string> kLabels = {"PLAYER 1 KEYS", "PLAYER 2 KEYS",   "START VALUES",
                                          "OPTIONS",       "COST OF WEAPONS", "EXIT AND SAVE"};

// The main menu in its window as start-up leaves it, with the last key as it is then.
void showMenu(SetupFixture& f) {
    // Thirteen numbers, one to a line; the first is the number of lives.
    f.folder.write("setup.qx1",
                   "3\r\n1000\r\n20\r\n50\r\n10\r\n10\r\n100\r\n3\r\n500\r\n1\r\n"
                   "500\r\n1000\r\n300\r\n");
    ASSERT_EQ(f.runUntilHalt([&] { readSetupFile(f.machine, f.state.records.settings); }), -1);
    // The colours are set first because clearWindow fills the window with the current ones, light
    // grey on blue. The window is 41 columns by 14 rows, and the positions checked in the tests
    // count from its top left corner.
    setTextColor(f.machine, kLightGray);
    setTextBackground(f.machine, kBlue);
    setWindow(f.machine, 20, 5, 60, 18);
    clearWindow(f.machine);
    drawMainMenu(f.state);
    selectFirstMenuEntry(f.state);
}

// The labels that stand on the menu in white, and whether every other label is black.
std::vector<std::string> whiteLabels(const Machine& machine) {
    std::vector<std::string> white;
    for (size_t i = 0; i < kLabels.size(); ++i) {
        const int row = 2 + 2 * static_cast<int>(i);
        const std::string& label = kLabels[i];
        EXPECT_EQ(windowText(machine, 13, row, static_cast<int>(label.size())), label);
        // The first letter gives the colour that the rest of the label must share.
        const uint8_t attribute = windowCell(machine, 13, row).attribute;
        for (int c = 0; c < static_cast<int>(label.size()); ++c) {
            EXPECT_EQ(windowCell(machine, 13 + c, row).attribute, attribute);
        }
        if (attribute == kWhiteOnGrey) {
            white.push_back(label);
        } else {
            EXPECT_EQ(attribute, kBlackOnGrey) << label;
        }
    }
    // A list rather than one name, so that a menu with no highlight or with two fails the caller's
    // comparison.
    return white;
}

TEST(MainMenu, DrawsSixBarsWithLabelsAndShadows) {
    SetupFixture f;
    showMenu(f);
    EXPECT_EQ(whiteLabels(f.machine), std::vector<std::string>{"PLAYER 1 KEYS"});
    // The selection of the first entry is 2, the same number as the window row of its label.
    EXPECT_EQ(f.state.menuSelection, 2);
    for (int row = 2; row <= 12; row += 2) {
        SCOPED_TRACE(row);
        // A bar runs from column 4 to 37. Its shadow is a lower half block in column 38 of the
        // same row and upper half blocks in the row below, from column 5 to 38, so it lies one
        // column to the right.
        EXPECT_EQ(windowText(f.machine, 1, row, 4), "   \xDB");
        EXPECT_EQ(windowCell(f.machine, 1, row).attribute, attr(kLightGray, kBlue));
        EXPECT_EQ(windowCell(f.machine, 12, row), (TextCell{219, attr(kLightGray, kBlue)}));
        EXPECT_EQ(windowCell(f.machine, 37, row), (TextCell{219, attr(kLightGray, kBlue)}));
        EXPECT_EQ(windowCell(f.machine, 38, row), (TextCell{220, attr(kBlack, kBlue)}));
        EXPECT_EQ(windowText(f.machine, 1, row + 1, 6), "    \xDF\xDF");
        EXPECT_EQ(windowCell(f.machine, 38, row + 1), (TextCell{223, attr(kBlack, kBlue)}));
        EXPECT_EQ(windowCell(f.machine, 39, row + 1), (TextCell{' ', attr(kLightGray, kBlue)}));
    }
    // 41 columns are the full width of the window; its first and last rows stay empty.
    for (int column = 1; column <= 41; ++column) {
        EXPECT_EQ(windowCell(f.machine, column, 1), (TextCell{' ', attr(kLightGray, kBlue)}));
        EXPECT_EQ(windowCell(f.machine, column, 14), (TextCell{' ', attr(kLightGray, kBlue)}));
    }
}

// The keys are given as a function, not as a string, so that a case can mix plain characters with
// arrows, which deliver two bytes.
struct Navigation {
    const char* name;
    std::function<void(SetupFixture&)> keys;
    const char* highlighted;
};

class MenuNavigationTest : public ::testing::TestWithParam<Navigation> {};

TEST_P(MenuNavigationTest, MovesTheHighlight) {
    SetupFixture f;
    showMenu(f);
    GetParam().keys(f);
    // ESC ends the menu loop but leaves the highlight on the screen, where it is read after the
    // return.
    f.type("\x1b");
    ASSERT_EQ(f.runUntilHalt([&] { runMainMenu(f.state); }), -1);
    EXPECT_EQ(whiteLabels(f.machine), std::vector<std::string>{GetParam().highlighted});
    EXPECT_TRUE(f.machine.keyboard.empty());
}

auto typed(const char* text) {
    // The lambda keeps the pointer, not the text. That works because the callers pass string
    // literals, which live as long as the program.
    return [text](SetupFixture& f) { f.type(text); };
}

// An arrow delivers 0 and then its scan code, and the codes for down and up, 80 and 72, are also
// the characters P and H. That is why these capitals move the highlight while p and h do not. The
// digits 2 and 8 move it as well: 22228 goes four down to COST OF WEAPONS and one up to OPTIONS.
// Nine downs stop at the sixth entry without wrapping round.
INSTANTIATE_TEST_SUITE_P(
    Keys, MenuNavigationTest,
    ::testing::Values(Navigation{"Nothing", typed(""), "PLAYER 1 KEYS"},
                      Navigation{"DigitTwo", typed("2"), "PLAYER 2 KEYS"},
                      Navigation{"CapitalP", typed("PP"), "START VALUES"},
                      Navigation{"DownArrow",
                                 [](SetupFixture& f) {
                                     f.typeArrow(80);
                                     f.typeArrow(80);
                                     f.typeArrow(80);
                                 },
                                 "OPTIONS"},
                      Navigation{"DigitEight", typed("22228"), "OPTIONS"},
                      Navigation{"CapitalH", typed("2222HH"), "START VALUES"},
                      Navigation{"UpArrow",
                                 [](SetupFixture& f) {
                                     f.type("22");
                                     f.typeArrow(72);
                                 },
                                 "PLAYER 2 KEYS"},
                      Navigation{"UpOnTheFirstEntry", typed("88H"), "PLAYER 1 KEYS"},
                      Navigation{"DownPastTheLastEntry", typed("222222222"), "EXIT AND SAVE"},
                      Navigation{"LowerCaseLettersDoNothing", typed("pphh"), "PLAYER 1 KEYS"},
                      Navigation{"OtherKeysDoNothing", typed("46KM x\t"), "PLAYER 1 KEYS"},
                      Navigation{"IgnoredKeysBetweenMoves", typed("2p2x2"), "OPTIONS"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MainMenu, ReturnsToTheFirstEntryAfterASubScreen) {
    SetupFixture f;
    showMenu(f);
    f.type("222\r\x1b");  // OPTIONS, then ESC in the options screen
    f.type("\x1b");
    ASSERT_EQ(f.runUntilHalt([&] { runMainMenu(f.state); }), -1);
    EXPECT_EQ(f.state.menuSelection, 2);
    EXPECT_EQ(whiteLabels(f.machine), std::vector<std::string>{"PLAYER 1 KEYS"});
    // Row 25 holds the menu's own help line again, which ends in column 79.
    EXPECT_EQ(
        screenText(f.machine, 1, 25, 79),
        "  ARROWS = SELECT  \xB3  ENTER = ACCEPT  \xB3  ESC = LEAVE, NO SAVING                ");
    EXPECT_EQ(screenCell(f.machine, 79, 25).attribute, attr(kBlack, kBrown));
}

TEST(MainMenu, EnterRunsOnlyTheSelectedScreen) {
    // ESC closes START VALUES; a second ESC leaves the menu. Had ENTER also started
    // another screen, that one would have taken the second ESC and the keys would run out.
    SetupFixture f;
    showMenu(f);
    f.state.records.settings.lives = 3;
    // Two downs reach START VALUES, ENTER opens it and 6 raises the lives from 3 to 4.
    f.type("22\r6\x1b\x1b");
    ASSERT_EQ(f.runUntilHalt([&] { runMainMenu(f.state); }), -1);
    EXPECT_EQ(f.state.records.settings.lives, 4);
    EXPECT_EQ(f.state.records.keysCaptured, (std::array<uint8_t, 2>{0, 0}));
}

TEST(MainMenu, AScanCodeLeftByTheCaptureActsInTheMenu) {
    struct Case {
        uint8_t scanCode;
        const char* highlighted;
    };
    // Launch takes the 0 of the arrow, and the capture returns with the scan code still queued.
    // The menu, back on its first entry, reads it as a move: 72 is up and changes nothing there,
    // 80 goes down to PLAYER 2 KEYS.
    for (const Case& c : {Case{72, "PLAYER 1 KEYS"}, Case{80, "PLAYER 2 KEYS"}}) {
        SetupFixture f;
        showMenu(f);
        f.type("\r1234567");
        f.typeArrow(c.scanCode);
        f.type("\x1b");
        ASSERT_EQ(f.runUntilHalt([&] { runMainMenu(f.state); }), -1);
        EXPECT_EQ(f.state.records.playerKeys[0].launch, 0);
        EXPECT_EQ(whiteLabels(f.machine), std::vector<std::string>{c.highlighted});
    }
}

TEST(MainMenu, EscWritesNothingEvenAfterChanges) {
    SetupFixture f;
    showMenu(f);
    const std::string before = f.folder.read("setup.qx1");
    f.type("\rabcdefgh");  // player 1 keys
    f.type("22\r66\x1b");  // start values
    f.type("\x1b");
    ASSERT_EQ(f.runUntilHalt([&] { runMainMenu(f.state); }), -1);
    // The captured keys stay in memory: no p1keys.qx1 appears beside the setup file.
    EXPECT_EQ(f.folder.entries(), std::vector<std::string>{"setup.qx1"});
    EXPECT_EQ(f.folder.read("setup.qx1"), before);
}

TEST(MainMenu, ExitAndSaveWritesTheSettingsAndTheCapturedKeys) {
    SetupFixture f;
    showMenu(f);
    // The length 10 keeps the zero byte and what follows it. 2 and ENTER are for the menu and the
    // other eight answer the prompts, so up is ESC, mine is 0 and launch is Y.
    f.type(std::string_view("2\r\x1b+-w\0x0Y", 10));  // PLAYER 2 KEYS and its eight keys
    f.type("22\r6\x1b");                              // START VALUES: lives 3 to 4
    f.type("22222\r");                                // EXIT AND SAVE
    ASSERT_EQ(f.runUntilHalt([&] { runMainMenu(f.state); }), -1);
    // Player 1 was not captured, so there is no p1keys.qx1.
    EXPECT_EQ(f.folder.entries(), (std::vector<std::string>{"p2keys.qx1", "setup.qx1"}));
    EXPECT_EQ(visible(f.folder.read("setup.qx1")),
              visible("4\r\n1000\r\n20\r\n50\r\n10\r\n10\r\n100\r\n3\r\n500\r\n1\r\n"
                      "500\r\n1000\r\n300\r\n"));
    // Eight keys at three bytes, the character and CR LF, make 24 bytes; the zero is written as it
    // is.
    EXPECT_EQ(visible(f.folder.read("p2keys.qx1")),
              visible(std::string_view("\x1b\r\n+\r\n-\r\nw\r\n\0\r\nx\r\n0\r\nY\r\n", 24)));
    EXPECT_TRUE(f.machine.keyboard.empty());
}

}  // namespace
}  // namespace qx::test
