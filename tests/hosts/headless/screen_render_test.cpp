/*
 * Checks how an adapter's memory and registers turn into an RGB picture. The rendering tests put
 * an Adapter into a mode, fill in pixels or cells, call renderScreen with a blink phase and sample
 * the image through pixelAt. Text colours are compared by register instead of by RGB value, which
 * tells palette mistakes apart because distinctTextAdapter gives no two registers the same colour.
 * The rules for glyph rows, cursor lines and blink timing are also tested by calling their
 * functions directly, without a picture.
 */
#include "hosts/common/screen_render.h"

#include <gtest/gtest.h>

#include "pc/adapter.h"
#include "pc/vga_font.h"

namespace qx {
namespace {

Rgb pixelAt(const RgbImage& image, int x, int y) {
    // Pixels are three bytes each, row after row with no padding. There is no range check, so x
    // and y must lie inside the image, and the caller must have rendered into it first.
    size_t offset = (static_cast<size_t>(y) * image.width + x) * 3;
    return Rgb{image.pixels[offset], image.pixels[offset + 1], image.pixels[offset + 2]};
}

// A text screen whose colour registers are all distinct, so a pixel shows which register
// it was drawn through.
Adapter distinctTextAdapter() {
    Adapter adapter;
    adapter.setMode(kTextMode);
    // Red and blue repeat every 64 registers, and green tells the four groups apart: register 62
    // is (62, 15, 1) and register 126 is (62, 31, 1). All values stay within the 6 bits of a
    // colour register.
    for (int i = 0; i < 256; ++i) {
        adapter.dac[i] = DacColor{static_cast<uint8_t>(i & 63), static_cast<uint8_t>(i >> 2),
                                  static_cast<uint8_t>(63 - (i & 63))};
    }
    adapter.cursorStart = 0x20;  // hidden unless a test shows it
    return adapter;
}

void putCell(Adapter& adapter, int column, int row, uint8_t character, uint8_t attribute) {
    // Nothing is clipped: column 80 would land in column 0 of the next row.
    adapter.text[row * kTextColumns + column] = TextCell{character, attribute};
}

TEST(ScreenRender, GraphicsModeShowsEachPixelThroughItsColourRegister) {
    Adapter adapter;
    adapter.setMode(kGraphicsMode);
    adapter.dac[0] = DacColor{0, 0, 0};
    adapter.dac[5] = DacColor{63, 32, 1};
    adapter.dac[255] = DacColor{10, 20, 30};
    adapter.frameBuffer[20 * kScreenWidth + 10] = 5;
    // The last pixel, at index 63999, shows that the picture reaches the end of the frame buffer.
    adapter.frameBuffer[199 * kScreenWidth + 319] = 255;

    RgbImage image;
    renderScreen(adapter, BlinkPhase{}, image);

    ASSERT_EQ(image.width, 320);
    ASSERT_EQ(image.height, 200);
    ASSERT_EQ(image.pixels.size(), 320u * 200u * 3u);
    // Worked through: 63 gives 252 + 3 = 255, 32 gives 128 + 2 = 130, and 1 gives 4 + 0 = 4.
    // Copying the top bits down lets full intensity reach 255, where a plain shift would stop at
    // 252.
    EXPECT_EQ(pixelAt(image, 10, 20), (Rgb{255, 130, 4}));  // 6-bit v shown as v<<2 | v>>4
    EXPECT_EQ(pixelAt(image, 319, 199), (Rgb{40, 81, 121}));
    // This pixel was not set, so it is expected to hold index 0 and show register 0.
    EXPECT_EQ(pixelAt(image, 11, 20), (Rgb{0, 0, 0}));
}

TEST(ScreenRender, TextColoursGoThroughTheAttributePaletteAndTheRegisters) {
    Adapter adapter = distinctTextAdapter();
    putCell(adapter, 0, 0, 0xDB, 0x1E);   // full block, yellow (14) on blue (1)
    putCell(adapter, 79, 24, ' ', 0x60);  // brown (6) background

    RgbImage image;
    renderScreen(adapter, BlinkPhase{}, image);

    ASSERT_EQ(image.width, 720);
    ASSERT_EQ(image.height, 400);
    // A colour number is not a register number: yellow is 14 but is drawn through register 62. A
    // renderer that skipped the attribute palette would show register 14 here.
    EXPECT_EQ(pixelAt(image, 0, 0), registerColor(adapter, 62));
    EXPECT_EQ(pixelAt(image, 4, 15), registerColor(adapter, 62));
    // Cell (79, 24) starts at pixel (711, 384), so this is its ninth column and bottom line: 79 *
    // 9 + 8 = 719 and 24 * 16 + 15 = 399.
    EXPECT_EQ(pixelAt(image, 719, 399), registerColor(adapter, 20));
    // Brown is the odd one out among the low colours: 6 goes to register 20, while 3 stays at
    // register 3.
    EXPECT_EQ(textColor(adapter, 6), registerColor(adapter, 20));
    EXPECT_EQ(textColor(adapter, 8), registerColor(adapter, 56));
    EXPECT_EQ(textColor(adapter, 3), registerColor(adapter, 3));
}

TEST(ScreenRender, GlyphsAreDrawnFromTheFontInTheirCells) {
    Adapter adapter = distinctTextAdapter();
    putCell(adapter, 3, 2, 'A', 0x17);

    RgbImage image;
    renderScreen(adapter, BlinkPhase{}, image);

    Rgb foreground = textColor(adapter, 7);
    Rgb background = textColor(adapter, 1);
    for (int line = 0; line < kCellHeight; ++line) {
        uint16_t bits = textGlyphRow('A', line);
        for (int dx = 0; dx < 8; ++dx) {
            // A glyph row has nine bits with the leftmost pixel in bit 8, so dx 0 reads bit 8 and
            // dx 7 reads bit 1. Bit 0 belongs to the ninth column, which is checked after this
            // loop.
            bool lit = (bits >> (8 - dx)) & 1;
            EXPECT_EQ(pixelAt(image, 3 * 9 + dx, 2 * 16 + line), lit ? foreground : background)
                << "line " << line << " column " << dx;
        }
        // 'A' is outside the line drawing codes 0xC0 to 0xDF, so its ninth column stays
        // background.
        EXPECT_EQ(pixelAt(image, 3 * 9 + 8, 2 * 16 + line), background);
    }
}

TEST(ScreenRender, NinthColumnRepeatsTheEighthOnlyForLineDrawingCodes) {
    for (int code = 0; code < 256; ++code) {
        bool lineDrawing = code >= 0xC0 && code <= 0xDF;
        for (int line = 0; line < kCellHeight; ++line) {
            uint16_t font = textGlyphRow(static_cast<uint8_t>(code), line);
            uint16_t cell = cellGlyphRow(static_cast<uint8_t>(code), line);
            EXPECT_EQ(cell >> 1, font >> 1) << "code " << code;
            // Bit 1 is the eighth column. The expected ninth bit copies it for line drawing codes
            // and is 0 for the others, whatever the font row itself holds in bit 0.
            uint16_t ninth = lineDrawing ? (font >> 1) & 1 : 0;
            EXPECT_EQ(cell & 1, ninth) << "code " << code << " line " << line;
        }
    }
    // Shapes that show it: a horizontal line runs on through the ninth column, shading does
    // not; the right half of a full block row is lit in all nine columns.
    EXPECT_EQ(cellGlyphRow(0xDB, 0), 0x1FF);
    EXPECT_EQ(cellGlyphRow(0xB2, 0) & 1, 0);

    Adapter adapter = distinctTextAdapter();
    putCell(adapter, 0, 0, 0xC4, 0x0F);  // horizontal line
    putCell(adapter, 1, 0, 0xB2, 0x0F);  // dark shade
    RgbImage image;
    renderScreen(adapter, BlinkPhase{}, image);
    int lineRow = 0;
    // Finds the line's height in the cell from the font instead of fixing a number here. The bound
    // ends the search if the glyph were blank, and the assertion after it then stops the test
    // before a pixel of another row is sampled.
    while (lineRow < kCellHeight && textGlyphRow(0xC4, lineRow) == 0)
        ++lineRow;
    ASSERT_LT(lineRow, kCellHeight);
    EXPECT_EQ(pixelAt(image, 8, lineRow), textColor(adapter, 15));
    for (int line = 0; line < kCellHeight; ++line) {
        EXPECT_EQ(pixelAt(image, 9 + 8, line), textColor(adapter, 0));
    }
}

TEST(ScreenRender, BlinkingTextHidesItsForegroundInTheOffPhase) {
    Adapter adapter = distinctTextAdapter();
    // 0x9E is binary 1001 1110: bit 7 asks for blinking, the next three bits give background 1 and
    // the low four give foreground 14.
    putCell(adapter, 0, 0, 0xDB, 0x9E);  // blinking yellow on blue
    putCell(adapter, 1, 0, 0xDB, 0x1E);  // the same, not blinking
    putCell(adapter, 2, 0, ' ', 0xF0);   // bit 7 is blink: the background is light grey (7)

    RgbImage on;
    renderScreen(adapter, BlinkPhase{true, true}, on);
    RgbImage off;
    renderScreen(adapter, BlinkPhase{true, false}, off);

    EXPECT_EQ(pixelAt(on, 4, 4), textColor(adapter, 14));
    // The full block covers its cell, so seeing the background here means that the foreground was
    // hidden.
    EXPECT_EQ(pixelAt(off, 4, 4), textColor(adapter, 1));
    EXPECT_EQ(pixelAt(off, 9 + 4, 4), textColor(adapter, 14));
    EXPECT_EQ(pixelAt(on, 18 + 4, 4), textColor(adapter, 7));
    // The background must not depend on the phase. Reading 0xF0 as a bright background would give
    // colour 15 instead of 7.
    EXPECT_EQ(pixelAt(off, 18 + 4, 4), textColor(adapter, 7));
}

TEST(ScreenRender, CursorIsDrawnOnItsScanLinesInItsCellsForegroundColour) {
    Adapter adapter = distinctTextAdapter();
    putCell(adapter, 5, 3, ' ', 0x2C);  // light red (12) on green (2)
    adapter.cursorColumn = 5;
    adapter.cursorRow = 3;
    adapter.cursorStart = 6;  // the BIOS underline, shown on lines 13 and 14 of 16
    adapter.cursorEnd = 7;

    RgbImage image;
    renderScreen(adapter, BlinkPhase{true, true}, image);
    int x = 5 * 9;
    int y = 3 * 16;
    for (int dx = 0; dx < 9; ++dx) {
        EXPECT_EQ(pixelAt(image, x + dx, y + 13), textColor(adapter, 12));
        EXPECT_EQ(pixelAt(image, x + dx, y + 14), textColor(adapter, 12));
    }
    EXPECT_EQ(pixelAt(image, x, y + 12), textColor(adapter, 2));
    EXPECT_EQ(pixelAt(image, x, y + 15), textColor(adapter, 2));
    // The first pixel of the next cell: the cursor is nine pixels wide and must not spill over.
    EXPECT_EQ(pixelAt(image, x + 9, y + 13), textColor(adapter, 0));

    RgbImage blinkedOff;
    // The first flag of BlinkPhase is the cursor's and the second the text's, so only the cursor
    // goes dark and the cell's blank shows again.
    renderScreen(adapter, BlinkPhase{false, true}, blinkedOff);
    EXPECT_EQ(pixelAt(blinkedOff, x, y + 13), textColor(adapter, 2));

    adapter.cursorStart = 0x26;  // bit 5 hides it
    RgbImage hidden;
    renderScreen(adapter, BlinkPhase{true, true}, hidden);
    EXPECT_EQ(pixelAt(hidden, x, y + 13), textColor(adapter, 2));
}

TEST(ScreenRender, CursorShapesForEightLineCellsAreScaledAsTheVgaBiosDoes) {
    struct Case {
        uint8_t start, end;
        CursorLines expected;
    };
    const Case cases[] = {
        {6, 7, {true, 13, 14}},    // underline
        {7, 7, {true, 14, 14}},    // one-line underline
        {0, 7, {true, 0, 15}},     // full block
        {4, 7, {true, 8, 15}},     // lower half
        {0, 1, {true, 0, 1}},      // top lines stay
        {13, 14, {true, 13, 14}},  // already for 16-line cells
        {12, 31, {true, 12, 15}},  // past the cell's last line
        {7, 5, {true, 5, 15}},     // end above start
        {0x20, 7, {false, 0, 0}},  // bit 5: off
        {0x2D, 0x0E, {false, 0, 0}},
        {14, 13, {false, 0, 0}},  // end above start, beyond 8 lines: nothing shows
    };
    for (const Case& c : cases) {
        CursorLines lines = cursorLines(c.start, c.end);
        EXPECT_EQ(lines.visible, c.expected.visible) << int(c.start) << "," << int(c.end);
        // Line numbers mean nothing for a hidden cursor, so the zeros in the hidden cases are only
        // fillers and are not compared.
        if (lines.visible && c.expected.visible) {
            EXPECT_EQ(lines.first, c.expected.first) << int(c.start) << "," << int(c.end);
            EXPECT_EQ(lines.last, c.expected.last) << int(c.start) << "," << int(c.end);
        }
    }
}

TEST(ScreenRender, BlinkPhasesFollowTheFrameCount) {
    // The cursor changes every 8 frames and blinking text every 16, both starting lit. Frames 7
    // and 8, and 15 and 16, are the two sides of a change, so a count that is off by one fails.
    EXPECT_TRUE(blinkPhaseAt(0).cursorOn);
    EXPECT_TRUE(blinkPhaseAt(7).cursorOn);
    EXPECT_FALSE(blinkPhaseAt(8).cursorOn);
    EXPECT_TRUE(blinkPhaseAt(16).cursorOn);
    EXPECT_TRUE(blinkPhaseAt(15).textOn);
    EXPECT_FALSE(blinkPhaseAt(16).textOn);
    EXPECT_TRUE(blinkPhaseAt(32).textOn);
}

}  // namespace
}  // namespace qx
