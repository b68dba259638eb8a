/*
 * Checks the text console by writing to an emulated machine and then reading back its cursor, its
 * screen cells and, in graphics mode, its frame buffer. Cursor positions count from 1 within the
 * current window, whereas the cell array counts from 0 over the whole screen, 80 cells to a row,
 * so the tests convert between the two. A cell's attribute holds the background in its high four
 * bits and the text colour in its low four. Colours, window and cursor persist in the machine from
 * one call to the next, so the order of calls within a test matters.
 */
#include "dos/console.h"

#include <gtest/gtest.h>

#include "dos/program_end.h"
#include "pc/machine.h"
#include "tests/support/test_host.h"

namespace qx {
namespace {

// The machine is built on the host, so host has to be declared first. Each test gets a fresh pair,
// with the cursor at the top left.
class ConsoleTest : public ::testing::Test {
  protected:
    test::TestHost host;
    Machine machine{host, {}, "."};
};

// The cursor wraps as soon as the last column is filled, without waiting for another character.
TEST_F(ConsoleTest, EightyCharactersAtRowOneLeaveTheCursorOnRowTwo) {
    writeText(machine, std::string(80, 'x'));
    EXPECT_EQ(whereX(machine), 1);
    EXPECT_EQ(whereY(machine), 2);
    EXPECT_EQ(test::screenRow(machine, 1), std::string(80, 'x'));
}

// Column 80 of row 25 is left free on purpose: filling it would wrap the cursor past the last row.
TEST_F(ConsoleTest, SeventyNineCharactersOnTheLastRowDoNotScroll) {
    writeText(machine, "top");
    gotoXY(machine, 1, 25);
    writeText(machine, std::string(79, 'y'));
    EXPECT_EQ(test::screenRow(machine, 1).substr(0, 3), "top");
    EXPECT_EQ(whereX(machine), 80);
    EXPECT_EQ(whereY(machine), 25);
}

TEST_F(ConsoleTest, LineEndOnTheLastRowScrollsTheWindowOnly) {
    writeText(machine, std::string(80, 'o'));  // row 1, outside the window
    setTextBackground(machine, kBlue);
    // Columns 20 to 60 make the window 41 cells wide, and rows 5 to 7 give it three rows, so the
    // third line end has no row left to move to.
    setWindow(machine, 20, 5, 60, 7);
    writeText(machine, "one");
    writeLineEnd(machine);
    writeText(machine, "two");
    writeLineEnd(machine);
    writeText(machine, "three");
    writeLineEnd(machine);  // scrolls: "one" leaves the window
    EXPECT_EQ(test::screenRow(machine, 1), std::string(80, 'o'));
    EXPECT_EQ(test::screenRow(machine, 5).substr(19, 3), "two");
    EXPECT_EQ(test::screenRow(machine, 6).substr(19, 5), "three");
    EXPECT_EQ(test::screenRow(machine, 7).substr(19, 41), std::string(41, ' '));
    // The new bottom row is blank in the current colours; the cells beside it are not.
    EXPECT_EQ(machine.adapter.text[6 * 80 + 19].attribute, 0x17);
    EXPECT_EQ(machine.adapter.text[6 * 80 + 18].attribute, 0x07);
    EXPECT_EQ(whereX(machine), 1);
    EXPECT_EQ(whereY(machine), 3);
}

// Five columns, 11 to 15, hold "abcde"; "fg" goes to the window's second row and leaves the cursor
// in column 3 there.
TEST_F(ConsoleTest, CharactersWrapAtTheWindowsRightEdge) {
    setWindow(machine, 11, 3, 15, 5);
    writeText(machine, "abcdefg");
    EXPECT_EQ(test::screenRow(machine, 3).substr(10, 5), "abcde");
    EXPECT_EQ(test::screenRow(machine, 4).substr(10, 2), "fg");
    EXPECT_EQ(whereX(machine), 3);
    EXPECT_EQ(whereY(machine), 2);
}

TEST_F(ConsoleTest, GotoIsRelativeToTheWindow) {
    setWindow(machine, 20, 5, 60, 18);
    gotoXY(machine, 13, 2);
    writeChar(machine, 'L');
    // Column 13 of a window starting at 20 is screen column 32, and its row 2 is screen row 6.
    // Writing then moves the cursor to column 14, where the ignored jump leaves it.
    EXPECT_EQ(machine.adapter.text[(6 - 1) * 80 + (32 - 1)].character, 'L');
    gotoXY(machine, 42, 1);  // outside the window: ignored
    EXPECT_EQ(whereX(machine), 14);
    EXPECT_EQ(whereY(machine), 2);
}

TEST_F(ConsoleTest, ControlCharactersActInsteadOfShowing) {
    setWindow(machine, 10, 2, 70, 24);
    writeText(machine, "ab");
    writeChar(machine, 8);
    writeChar(machine, 8);
    writeChar(machine, 8);  // stops at the window's first column
    EXPECT_EQ(whereX(machine), 1);
    // The backspaces only moved the cursor, so "xy" lands on top of "ab".
    writeText(machine, "xy\r");
    EXPECT_EQ(whereX(machine), 1);
    writeChar(machine, 10);
    EXPECT_EQ(whereY(machine), 2);
    EXPECT_EQ(whereX(machine), 1);
    writeChar(machine, 7);
    EXPECT_EQ(host.bells, 1);
    EXPECT_EQ(test::screenRow(machine, 2).substr(9, 2), "xy");
    EXPECT_EQ(test::screenRow(machine, 3).substr(9, 2), "  ");
}

TEST_F(ConsoleTest, ColoursAndClearing) {
    setTextColor(machine, kYellow);
    setTextBackground(machine, kRed);
    writeText(machine, "T");
    // Red (4) as background and yellow (14, or E) as text give 0x4E.
    EXPECT_EQ(machine.adapter.text[0].attribute, 0x4E);
    setTextBackground(machine, kBlue);
    setWindow(machine, 2, 2, 3, 3);
    clearWindow(machine);
    // Index 81 is row 2, column 2, the window's first cell; index 80 beside it lies outside and is
    // not cleared.
    EXPECT_EQ(machine.adapter.text[81].attribute, 0x1E);
    EXPECT_EQ(machine.adapter.text[80].attribute, 0x07);
    EXPECT_EQ(machine.adapter.text[0].character, 'T');
    // The window is two columns wide, so "-12" breaks after "-1".
    writeInt(machine, -12);
    EXPECT_EQ(test::screenRow(machine, 2).substr(1, 2), "-1");
    EXPECT_EQ(test::screenRow(machine, 3).substr(1, 1), "2");
}

// A pending break ends the program before any of the text is written: the waiting key is dropped,
// ^C is shown with a line end, and the halt carries exit code 255.
TEST_F(ConsoleTest, BreakIsActedOnAtTheNextWrite) {
    machine.keyboard.pushCharacter('a');
    machine.breakRequested = true;
    try {
        writeText(machine, "never shown");
        FAIL() << "the write should have ended the program";
    } catch (const ProgramHalt& halted) {
        EXPECT_EQ(halted.exitCode, 255);
    }
    EXPECT_TRUE(machine.keyboard.empty());
    EXPECT_EQ(test::screenRow(machine, 1).substr(0, 4), "^C  ");
    EXPECT_EQ(whereY(machine), 2);
}

TEST_F(ConsoleTest, GraphicsModeDrawsGlyphsIntoTheFrameBuffer) {
    machine.adapter.setMode(kGraphicsMode);
    setTextColor(machine, kWhite);
    writeText(machine, std::string(45, '\xDB'));  // full blocks; wraps after 40 cells
    EXPECT_EQ(machine.adapter.frameBuffer[0], 15);
    EXPECT_EQ(machine.adapter.frameBuffer[319], 15);
    EXPECT_EQ(machine.adapter.frameBuffer[8 * 320 + 4 * 8 + 7], 15);
    EXPECT_EQ(machine.adapter.frameBuffer[8 * 320 + 5 * 8], 0);
    EXPECT_EQ(whereY(machine), 2);
}

}  // namespace
}  // namespace qx
