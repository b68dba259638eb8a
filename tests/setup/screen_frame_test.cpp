/*
 * Checks the panel that drawSubScreenFrame paints over the main menu by comparing single text
 * cells with rules written out in the tests. Two tests start from drawMenu, the third from a red
 * screen. Cells are read back from the machine's text memory, so glyph and colours both count, and
 * the frame must leave the menu's window bounds as they were.
 */
#include "setup/screen_frame.h"

#include <gtest/gtest.h>

#include "dos/console.h"
#include "setup/main_menu.h"
#include "tests/setup/setup_test_support.h"

namespace qx::test {
namespace {

constexpr uint8_t kPanelOnBlue = attr(kLightGray, kBlue);
constexpr uint8_t kShadowOnBlue = attr(kBlack, kBlue);

// The main menu in its window, as the main screen leaves it.
void drawMenu(SetupFixture& f) {
    setTextColor(f.machine, kLightGray);
    setTextBackground(f.machine, kBlue);
    setWindow(f.machine, 20, 5, 60, 18);
    clearWindow(f.machine);
    drawMainMenu(f.state);
    selectFirstMenuEntry(f.state);
}

TEST(SubScreenFrame, CoversTheMenuWithAPanelAndItsShadow) {
    SetupFixture f;
    drawMenu(f);
    drawSubScreenFrame(f.state);

    for (int row = 1; row <= 14; ++row) {
        for (int column = 1; column <= 41; ++column) {
            const TextCell& cell = windowCell(f.machine, column, row);
            SCOPED_TRACE(testing::Message() << "window column " << column << ", row " << row);
            // The panel is 34 columns by 11 rows. Its shadow lies one column to the right and one
            // row down, so the lower strip starts at column 5 and the corner cell (38, 13) counts
            // as part of the right strip.
            const bool inPanel = row >= 2 && row <= 12 && column >= 4 && column <= 37;
            const bool rightShadow = column == 38 && row >= 2 && row <= 13;
            const bool lowerShadow = row == 13 && column >= 5 && column <= 37;
            if (inPanel) {
                EXPECT_EQ(cell, (TextCell{219, kPanelOnBlue}));
            } else if (rightShadow) {
                // In code page 437, 220 is the lower half block and 223 the upper half block, so
                // the shadow starts and ends half a row below the panel.
                const uint8_t glyph = row == 2 ? 220 : row == 13 ? 223 : 219;
                EXPECT_EQ(cell, (TextCell{glyph, kShadowOnBlue}));
            } else if (lowerShadow) {
                EXPECT_EQ(cell, (TextCell{223, kShadowOnBlue}));
            } else {
                // Blue blanks: the frame's own margins and what the menu's clearing left.
                EXPECT_EQ(cell.character, ' ');
                EXPECT_EQ(cell.attribute >> 4, kBlue);
            }
        }
    }
    EXPECT_EQ(f.machine.console.windowLeft, 20);
    EXPECT_EQ(f.machine.console.windowTop, 5);
    EXPECT_EQ(f.machine.console.windowRight, 60);
    EXPECT_EQ(f.machine.console.windowBottom, 18);
    EXPECT_EQ(f.machine.console.textAttribute, kShadowOnBlue);
}

TEST(SubScreenFrame, DrawnTwiceLooksAsDrawnOnce) {
    SetupFixture f;
    drawMenu(f);
    drawSubScreenFrame(f.state);
    // A copy, not a reference, so the second drawing cannot change what it is compared with.
    const auto once = f.machine.adapter.text;
    drawSubScreenFrame(f.state);
    EXPECT_EQ(f.machine.adapter.text, once);
}

TEST(SubScreenFrame, LeavesEverythingOutsideTheWindowAlone) {
    SetupFixture f;
    setTextBackground(f.machine, kRed);
    clearWindow(f.machine);
    const auto before = f.machine.adapter.text;
    drawSubScreenFrame(f.state);
    for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
            // Only columns 20 to 60 of rows 5 to 18 may change. The red background makes a stray
            // blue cell elsewhere differ from the saved one.
            if (column < 20 || column > 60 || row < 5 || row > 18) {
                ASSERT_EQ(screenCell(f.machine, column, row),
                          before[static_cast<size_t>((row - 1) * 80 + column - 1)]);
            }
        }
    }
}

}  // namespace
}  // namespace qx::test
