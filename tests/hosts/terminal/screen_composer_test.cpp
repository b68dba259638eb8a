/*
 * Checks how an adapter's screen is laid out in terminal cells. Text goes cell for cell into the
 * centre, a picture becomes pairs of pixels, scaled with a hint below it when the terminal is
 * smaller than 320x100, and a terminal that is too small gets a notice. Each test writes adapter
 * memory directly, composes a frame of a chosen size and reads its cells back. Several tests
 * compose into the same frame again, so nothing of an earlier picture may linger.
 */
#include "hosts/terminal/screen_composer.h"

#include <gtest/gtest.h>

#include <string>

#include "pc/bios_palettes.h"

namespace qx {
namespace {

// A glyph outside ASCII becomes one '#', so a position in the string is also the column.
std::string rowText(const CellGrid& grid, int row) {
    std::string text;
    for (int column = 0; column < grid.columns; ++column) {
        char32_t glyph = grid.at(column, row).glyph;
        text += glyph < 128 ? static_cast<char>(glyph) : '#';
    }
    return text;
}

std::string allText(const CellGrid& grid) {
    std::string text;
    for (int row = 0; row < grid.rows; ++row)
        text += rowText(grid, row) + "\n";
    return text;
}

// The expected colour is read from the register at the time of the call, so it follows changes a
// test makes to the registers.
TerminalColor rgbOf(const Adapter& adapter, uint8_t registerIndex) {
    const DacColor& c = adapter.dac[registerIndex];
    return terminalColor(ColorDepth::TrueColor, dacTo8Bit(c.red), dacTo8Bit(c.green),
                         dacTo8Bit(c.blue));
}

TEST(ScreenComposerTest, TheTextScreenIsCentredCellForCell) {
    Adapter adapter;
    adapter.setMode(kTextMode);
    adapter.text[0] = {'Q', 0x1E};                    // yellow on blue
    adapter.text[kTextCellCount - 1] = {0xB0, 0x4F};  // "░", white on red
    ScreenComposer composer(ColorDepth::TrueColor);
    TerminalFrame frame;
    // The margins are (100 - 80) / 2 = 10 columns and (30 - 25) / 2 = 2 rows, rounded down. The
    // first cell is therefore at (10, 2) and the last at (10 + 79, 2 + 24) = (89, 26).
    composer.compose(adapter, 100, 30, frame);

    const TerminalCell& first = frame.grid.at(10, 2);
    EXPECT_EQ(first.glyph, U'Q');
    EXPECT_EQ(first.foreground, rgbOf(adapter, 62));  // colour 14 shows register 62
    EXPECT_EQ(first.background, rgbOf(adapter, 1));
    const TerminalCell& last = frame.grid.at(89, 26);
    EXPECT_EQ(last.glyph, U'░');
    EXPECT_EQ(last.foreground, rgbOf(adapter, 63));
    EXPECT_EQ(last.background, rgbOf(adapter, 4));
    // Around the screen: the terminal's own blank.
    EXPECT_EQ(frame.grid.at(9, 2), canonicalCell(TerminalCell{}));
    EXPECT_EQ(frame.grid.at(10, 1), canonicalCell(TerminalCell{}));
    // One step diagonally beyond the last text cell.
    EXPECT_EQ(frame.grid.at(90, 27), canonicalCell(TerminalCell{}));
}

TEST(ScreenComposerTest, TextColoursFollowTheColourRegisters) {
    Adapter adapter;
    adapter.setMode(kTextMode);
    adapter.text[0] = {'A', 0x06};  // brown shows register 20
    ScreenComposer composer(ColorDepth::TrueColor);
    TerminalFrame frame;
    composer.compose(adapter, 80, 25, frame);
    TerminalColor before = frame.grid.at(0, 0).foreground;

    adapter.dac[6] = {63, 63, 63};  // not the register brown shows
    composer.compose(adapter, 80, 25, frame);
    EXPECT_EQ(frame.grid.at(0, 0).foreground, before);

    // The same composer is used again after the change, so a colour worked out for an earlier
    // frame must not be reused.
    adapter.dac[20] = {10, 20, 30};
    composer.compose(adapter, 80, 25, frame);
    EXPECT_EQ(frame.grid.at(0, 0).foreground,
              terminalColor(ColorDepth::TrueColor, dacTo8Bit(10), dacTo8Bit(20), dacTo8Bit(30)));
}

TEST(ScreenComposerTest, TheTextCursorShowsUnlessItsShapeHidesIt) {
    Adapter adapter;
    adapter.setMode(kTextMode);
    adapter.cursorColumn = 5;
    adapter.cursorRow = 7;
    ScreenComposer composer(ColorDepth::TrueColor);
    TerminalFrame frame;
    composer.compose(adapter, 82, 25, frame);
    // The cursor moves with the text: (82 - 80) / 2 = 1 column of margin turns column 5 into 6,
    // and with no margin above, row 7 stays.
    EXPECT_EQ(frame.cursor, (TerminalCursor{true, 6, 7, false}));
    // Bit 5 of the cursor's start value switches the cursor off.
    adapter.cursorStart = 0x20;
    composer.compose(adapter, 82, 25, frame);
    EXPECT_FALSE(frame.cursor.visible);
}

TEST(ScreenComposerTest, ATooSmallTerminalShowsANoticeInstead) {
    Adapter adapter;
    adapter.setMode(kTextMode);
    adapter.text[0] = {'Q', 0x1E};
    ScreenComposer composer(ColorDepth::TrueColor);
    TerminalFrame frame;
    // One column short is enough to replace the whole text screen.
    composer.compose(adapter, 79, 25, frame);
    std::string text = allText(frame.grid);
    EXPECT_NE(text.find("79x25"), std::string::npos) << text;
    EXPECT_NE(text.find("needs 80x25"), std::string::npos) << text;
    EXPECT_NE(text.find("QX_VIDEO=window"), std::string::npos) << text;
    // The first Q in the output is the one in QX_VIDEO, which shows that the Q in the adapter's
    // first cell was not drawn.
    EXPECT_EQ(text.find('Q'), text.find("QX_VIDEO"));
    EXPECT_FALSE(frame.cursor.visible);

    // Even a tiny terminal gets the notice wrapped, not a crash.
    composer.compose(adapter, 12, 3, frame);
    composer.compose(adapter, 1, 1, frame);
    adapter.setMode(kGraphicsMode);
    composer.compose(adapter, 30, 10, frame);
    // Rows are joined by newlines, so this also requires that wrapping at 30 columns leaves the
    // name in one piece.
    EXPECT_NE(allText(frame.grid).find("QX_VIDEO"), std::string::npos);
}

TEST(ScreenComposerTest, A320By100TerminalShowsEveryPixelInHalfBlocks) {
    Adapter adapter;
    adapter.setMode(kGraphicsMode);
    // Rows 0 and 1 share the first cell, so its foreground must be the upper pixel, 4, and its
    // background the lower, 14.
    adapter.frameBuffer[0] = 4;              // (0, 0)
    adapter.frameBuffer[kScreenWidth] = 14;  // (0, 1)
    // The very last pixel, (319, 199), is the lower half of cell (319, 99); the pixel above it
    // keeps colour 0.
    adapter.frameBuffer[kScreenWidth * 199 + 319] = 9;
    ScreenComposer composer(ColorDepth::TrueColor);
    TerminalFrame frame;
    composer.compose(adapter, 320, 100, frame);
    EXPECT_EQ(frame.grid.at(0, 0).glyph, U'▀');
    EXPECT_EQ(frame.grid.at(0, 0).foreground, rgbOf(adapter, 4));
    EXPECT_EQ(frame.grid.at(0, 0).background, rgbOf(adapter, 14));
    // Two equal pixels make a solid cell, whose colour is in the background.
    EXPECT_TRUE(frame.grid.at(1, 0).solid);
    EXPECT_EQ(frame.grid.at(1, 0).background, rgbOf(adapter, 0));
    EXPECT_EQ(frame.grid.at(319, 99).background, rgbOf(adapter, 9));
    EXPECT_EQ(frame.grid.at(319, 99).foreground, rgbOf(adapter, 0));
    EXPECT_FALSE(frame.cursor.visible);
}

// Paints the editor's thin things on a black screen: a fine column marker (one pixel wide),
// a fine row marker (one pixel high) and a tool bar slot.
Adapter editorScreen() {
    // Each thing has a colour number of its own, so finding that colour in a composed frame tells
    // which one survived. The registers 25, 26 and 40 must therefore show colours that differ from
    // each other and from the black around them.
    Adapter adapter;
    adapter.setMode(kGraphicsMode);
    for (int y = 3; y <= 6; ++y)
        adapter.frameBuffer[y * kScreenWidth + 123] = 25;
    for (int x = 5; x <= 9; ++x)
        adapter.frameBuffer[57 * kScreenWidth + x] = 26;
    for (int y = 185; y <= 194; ++y) {
        for (int x = 53; x <= 62; ++x)
            adapter.frameBuffer[y * kScreenWidth + x] = 40;
    }
    return adapter;
}

// The registers a cell's two pixels show, found back from its colours.
bool cellShows(const Adapter& adapter, const TerminalCell& cell, uint8_t registerIndex) {
    TerminalColor color = rgbOf(adapter, registerIndex);
    // The foreground of a solid cell can't be seen, so it doesn't count.
    return cell.background == color || (!cell.solid && cell.foreground == color);
}

TEST(ScreenComposerTest, AScaledPictureKeepsTheMarkersAndTheToolBar) {
    Adapter adapter = editorScreen();
    // All four sizes are below 320x100, so the picture is scaled. At 80 columns a cell covers at
    // least four pixels across, and simply picking one of them could miss a line one pixel wide;
    // 319x100 is a single column short of full size.
    for (auto [columns, rows] : {std::pair{80, 25}, {160, 50}, {200, 60}, {319, 100}}) {
        ScreenComposer composer(ColorDepth::TrueColor);
        TerminalFrame frame;
        composer.compose(adapter, columns, rows, frame);
        bool columnMarker = false, rowMarker = false, toolBar = false;
        // Only the presence of each colour somewhere in the frame is required, not its place.
        for (const TerminalCell& cell : frame.grid.cells) {
            columnMarker |= cellShows(adapter, cell, 25);
            rowMarker |= cellShows(adapter, cell, 26);
            toolBar |= cellShows(adapter, cell, 40);
        }
        EXPECT_TRUE(columnMarker) << columns << "x" << rows;
        EXPECT_TRUE(rowMarker) << columns << "x" << rows;
        EXPECT_TRUE(toolBar) << columns << "x" << rows;
        // The last row belongs to the hint, which names both the other video setting and the size
        // that needs no scaling.
        std::string hint = rowText(frame.grid, rows - 1);
        EXPECT_NE(hint.find("QX_VIDEO=window"), std::string::npos) << hint;
        EXPECT_NE(hint.find("320x100"), std::string::npos) << hint;
    }
}

TEST(ScreenComposerTest, AScaledPictureKeepsTheScreensProportions) {
    Adapter adapter;
    adapter.setMode(kGraphicsMode);
    // With a single colour everywhere, each cell of the picture is solid and can be told from the
    // margins.
    std::fill(adapter.frameBuffer.begin(), adapter.frameBuffer.end(), 15);
    ScreenComposer composer(ColorDepth::TrueColor);
    TerminalFrame frame;
    // The width comes from 78 * 320 / 200 = 124.8, rounded down.
    composer.compose(adapter, 200, 40, frame);  // 39 rows hold 78 pixel rows: 124 wide
    int width = 0, height = 0;
    for (int row = 0; row < 40; ++row) {
        int inRow = 0;
        for (int column = 0; column < 200; ++column) {
            inRow += frame.grid.at(column, row).solid &&
                     frame.grid.at(column, row).background == rgbOf(adapter, 15);
        }
        // Counts the rows that show any of the picture; the hint row has none, which leaves 39 of
        // 40.
        if (inRow > 0)
            ++height;
        width = std::max(width, inRow);
    }
    EXPECT_EQ(height, 39);
    EXPECT_EQ(width, 124);
    // Centred: (200 - 124) / 2 = 38 is the first column of the picture.
    EXPECT_EQ(frame.grid.at(37, 10).background, kDefaultColor);
    // Together with the check of column 37 this fixes the left edge exactly.
    EXPECT_EQ(frame.grid.at(38, 10).background, rgbOf(adapter, 15));
}

}  // namespace
}  // namespace qx
