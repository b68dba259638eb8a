/*
 * Runs the whole setup program in-process, from start-up to halt, and examines two copies of the
 * video adapter: one taken when the program first tests the keyboard, the other after the halt.
 * The first shows the finished menu, the second what the run leaves on the screen. A run that
 * fails before the menu has no first copy. Start-up reads the setup file, so a test must write it
 * before calling runSetup.
 */
#include "setup/main_screen.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "dos/console.h"
#include "pc/bios_palettes.h"
#include "tests/setup/setup_test_support.h"

namespace qx::test {
namespace {

const char* const kSetupFile =
    "3\r\n1000\r\n20\r\n50\r\n10\r\n10\r\n100\r\n3\r\n500\r\n1\r\n500\r\n1000\r\n300\r\n";

// A whole run of the setup screen in-process, with the screen as the menu first shows it.
struct SetupRun {
    int exitCode = -1;
    std::optional<Adapter> atFirstKeyboardTest;
    Adapter atEnd;
};

SetupRun runSetup(SetupFixture& f, std::string_view keys) {
    SetupRun run;
    f.host.onKeyboardTest = [&run](Machine& machine) {
        // The keyboard may be tested many times in a run; the guard keeps the picture of the first
        // time.
        if (!run.atFirstKeyboardTest) {
            run.atFirstKeyboardTest = machine.adapter;
        }
    };
    f.type(keys);
    run.exitCode = f.runUntilHalt([&] { runSetupScreen(f.machine); });
    run.atEnd = f.machine.adapter;
    return run;
}

const TextCell& cell(const Adapter& adapter, int column, int row) {
    // Columns and rows count from 1: column 32 of row 6 is index 5 * 80 + 31 = 431.
    return adapter.text[static_cast<size_t>((row - 1) * 80 + column - 1)];
}

std::string rowText(const Adapter& adapter, int column, int row, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text.push_back(static_cast<char>(cell(adapter, column + i, row).character));
    }
    return text;
}

TEST(MainScreen, StartsWithTheFinishedScreenFadedIn) {
    SetupFixture f;
    f.folder.write("setup.qx1", kSetupFile);
    const SetupRun run = runSetup(f, "\x1b");
    ASSERT_TRUE(run.atFirstKeyboardTest);
    const Adapter& start = *run.atFirstKeyboardTest;

    EXPECT_EQ(start.dac, defaultTextPalette());
    // Bit 5 of the cursor start register switches the cursor off.
    EXPECT_NE(start.cursorStart & 0x20, 0);
    EXPECT_EQ(rowText(start, 1, 1, 80),
              "                            BLORVIK-ZAP  SETUP-SCREEN                           ");
    EXPECT_EQ(cell(start, 1, 1).attribute, attr(kYellow, kRed));
    EXPECT_EQ(cell(start, 80, 1).attribute, attr(kYellow, kRed));
    EXPECT_EQ(
        rowText(start, 1, 25, 79),
        "  ARROWS = SELECT  \xB3  ENTER = ACCEPT  \xB3  ESC = LEAVE, NO SAVING                ");
    EXPECT_EQ(cell(start, 79, 25).attribute, attr(kBlack, kBrown));
    EXPECT_EQ(cell(start, 80, 25), (TextCell{' ', attr(kLightGray, kBlack)}));

    // The backdrop everywhere outside the title, the help line and the menu window.
    for (int row = 2; row <= 24; ++row) {
        for (int column = 1; column <= 80; ++column) {
            // The menu window, columns 20 to 60 and rows 5 to 18, has its own background.
            if (column >= 20 && column <= 60 && row >= 5 && row <= 18) {
                continue;
            }
            ASSERT_EQ(cell(start, column, row), (TextCell{176, attr(kBlue, kBlack)}))
                << column << "," << row;
        }
    }
    // The window starts at column 20, row 5, so its column 13, row 2 is column 32, row 6 of the
    // screen. The first label is highlighted, the second is not.
    EXPECT_EQ(cell(start, 32, 6), (TextCell{'P', attr(kWhite, kLightGray)}));
    EXPECT_EQ(cell(start, 32, 8), (TextCell{'P', attr(kBlack, kLightGray)}));
    EXPECT_EQ(rowText(start, 32, 16, 13), "EXIT AND SAVE");
    EXPECT_EQ(cell(start, 20, 5), (TextCell{' ', attr(kLightGray, kBlue)}));
}

TEST(MainScreen, EndsWithAnEmptyScreenTheColoursRestoredAndTheCursorShown) {
    // The two ways out: ESC, and five downs with ENTER on EXIT AND SAVE. The save writes unchanged
    // values, so the file must come out byte for byte the same.
    for (const char* keys : {"\x1b", "22222\r"}) {
        SCOPED_TRACE(keys);
        SetupFixture f;
        f.folder.write("setup.qx1", kSetupFile);
        const SetupRun run = runSetup(f, keys);
        EXPECT_EQ(run.exitCode, 0);
        for (const TextCell& c : run.atEnd.text) {
            ASSERT_EQ(c, (TextCell{' ', attr(kWhite, kBlack)}));
        }
        EXPECT_EQ(run.atEnd.dac, defaultTextPalette());
        EXPECT_EQ(run.atEnd.cursorStart, 6);
        EXPECT_EQ(run.atEnd.cursorEnd, 7);
        EXPECT_EQ(f.folder.read("setup.qx1"), kSetupFile);
        EXPECT_EQ(f.folder.entries(), std::vector<std::string>{"setup.qx1"});
    }
}

// With no file in the folder the run halts with 2 before the first keyboard test. The palette is
// still black at that point, so the file has to be read before the fade-in.
TEST(MainScreen, AMissingSetupFileEndsTheRunWithTheScreenBlackAndTheCursorHidden) {
    SetupFixture f;
    const SetupRun run = runSetup(f, "\x1b");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_FALSE(run.atFirstKeyboardTest);
    EXPECT_EQ(run.atEnd.dac, Palette{});
    EXPECT_NE(run.atEnd.cursorStart & 0x20, 0);
    // Nothing of the menu screen was drawn.
    EXPECT_NE(cell(run.atEnd, 1, 10).character, 176);
    EXPECT_NE(cell(run.atEnd, 32, 6).character, 'P');
}

TEST(MainScreen, AMalformedSetupFileEndsTheRunWithError106) {
    SetupFixture f;
    // 1000x is no number, so the run fails on the second line although the first one is valid.
    f.folder.write("setup.qx1", "3\r\n1000x\r\n");
    EXPECT_EQ(runSetup(f, "\x1b").exitCode, 106);
}

}  // namespace
}  // namespace qx::test
