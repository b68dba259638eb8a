/*
 * Writes text to the screen the current mode calls for: character and attribute cells in text
 * mode, frame buffer pixels in mode 0x13. Window, cursor and attribute live in the Machine, so the
 * functions share them and keep no state of their own. Each written byte goes through
 * putCharacter, which obeys control codes, draws and moves the cursor, with lineFeed scrolling
 * once the window's bottom row is passed. The adapter's cursor is 0-based and the window 1-based;
 * cursorColumn, cursorRow and placeCursor convert between them.
 */
#include "dos/console.h"

#include <algorithm>
#include <string>

#include "dos/program_end.h"
#include "pc/machine.h"
#include "pc/vga_font.h"

namespace qx {
namespace {

// In mode 0x13 the BIOS shows 40x25 cells of 8x8 pixels.
constexpr int kGraphicsColumns = 40;
constexpr int kGlyphSize = 8;

bool graphicsMode(const Machine& machine) {
    return machine.adapter.mode == kGraphicsMode;
}

// The window's columns as they exist in the current mode (1-based, inclusive).
int windowRight(const Machine& machine) {
    // The stored window keeps its text-mode width, so a right edge of 80 counts as 40 while
    // graphics mode lasts.
    return graphicsMode(machine) ? std::min(machine.console.windowRight, kGraphicsColumns)
                                 : machine.console.windowRight;
}

void drawGraphicsGlyph(Machine& machine, int column, int row, uint8_t character, uint8_t color) {
    if (column < 0 || column >= kGraphicsColumns || row < 0 || row >= kTextRows)
        return;
    auto& pixels = machine.adapter.frameBuffer;
    for (int y = 0; y < kGlyphSize; ++y) {
        uint8_t bits = graphicsGlyphRow(character, y);
        int offset = (row * kGlyphSize + y) * kScreenWidth + column * kGlyphSize;
        for (int x = 0; x < kGlyphSize; ++x) {
            // The highest bit is the leftmost pixel. Clear bits write 0, so a glyph replaces
            // whatever was in its cell.
            pixels[offset + x] = (bits & (0x80 >> x)) ? color : 0;
        }
    }
}

void fillCells(Machine& machine, int left, int top, int right, int bottom) {
    const uint8_t attribute = machine.console.textAttribute;
    for (int row = top; row <= bottom; ++row) {
        for (int column = left; column <= right; ++column) {
            if (graphicsMode(machine)) {
                // Glyph cells are 0-based, hence the - 1. Blank cells become colour 0 here,
                // whatever the text background is.
                drawGraphicsGlyph(machine, column - 1, row - 1, ' ', 0);
            } else {
                machine.adapter.text[(row - 1) * kTextColumns + column - 1] = {' ', attribute};
            }
        }
    }
}

// Moves the window's rows up by one and blanks its bottom row in the current colours.
void scrollWindowUp(Machine& machine) {
    const ConsoleState& window = machine.console;
    const int right = windowRight(machine);
    // Goes from top to bottom so that each row is copied up before it is overwritten. A window of
    // one row copies nothing and is only blanked.
    for (int row = window.windowTop; row < window.windowBottom; ++row) {
        if (graphicsMode(machine)) {
            auto& pixels = machine.adapter.frameBuffer;
            for (int y = 0; y < kGlyphSize; ++y) {
                int to = ((row - 1) * kGlyphSize + y) * kScreenWidth;
                int from = to + kGlyphSize * kScreenWidth;
                std::copy_n(pixels.begin() + from + (window.windowLeft - 1) * kGlyphSize,
                            (right - window.windowLeft + 1) * kGlyphSize,
                            pixels.begin() + to + (window.windowLeft - 1) * kGlyphSize);
            }
        } else {
            auto& cells = machine.adapter.text;
            // With row 1-based, row * kTextColumns is already the start of the row below, the
            // source of the copy.
            std::copy_n(cells.begin() + row * kTextColumns + window.windowLeft - 1,
                        right - window.windowLeft + 1,
                        cells.begin() + (row - 1) * kTextColumns + window.windowLeft - 1);
        }
    }
    fillCells(machine, window.windowLeft, window.windowBottom, right, window.windowBottom);
}

// Cursor in 1-based screen coordinates.
int cursorColumn(const Machine& machine) {
    return machine.adapter.cursorColumn + 1;
}
int cursorRow(const Machine& machine) {
    return machine.adapter.cursorRow + 1;
}
void placeCursor(Machine& machine, int column, int row) {
    machine.adapter.cursorColumn = column - 1;
    machine.adapter.cursorRow = row - 1;
}

// Keeps the column; callers that want a new line move the cursor to the left edge first. On the
// bottom row the text moves up and the cursor stays on that row.
void lineFeed(Machine& machine) {
    int row = cursorRow(machine) + 1;
    if (row > machine.console.windowBottom) {
        scrollWindowUp(machine);
        row = machine.console.windowBottom;
    }
    placeCursor(machine, cursorColumn(machine), row);
}

void putCharacter(Machine& machine, uint8_t character) {
    const ConsoleState& window = machine.console;
    switch (character) {
        case 7:
            machine.host.bell();
            return;
        // Backspace only moves the cursor: it erases nothing and stops at the window's left edge.
        case 8:
            if (cursorColumn(machine) > window.windowLeft) {
                placeCursor(machine, cursorColumn(machine) - 1, cursorRow(machine));
            }
            return;
        case 10:
            lineFeed(machine);
            return;
        case 13:
            placeCursor(machine, window.windowLeft, cursorRow(machine));
            return;
        default:
            break;
    }
    if (cursorColumn(machine) > windowRight(machine)) {
        // The cursor was left beyond the narrower graphics-mode screen: go on below.
        placeCursor(machine, window.windowLeft, cursorRow(machine));
        lineFeed(machine);
    }
    const int column = cursorColumn(machine);
    const int row = cursorRow(machine);
    if (graphicsMode(machine)) {
        // Only the foreground colour is passed on; the background and blink bits have no effect in
        // graphics mode.
        drawGraphicsGlyph(machine, column - 1, row - 1, character,
                          machine.console.textAttribute & 0x0F);
    } else {
        machine.adapter.text[(row - 1) * kTextColumns + column - 1] = {
            character, machine.console.textAttribute};
    }
    // The cursor wraps as soon as the last column is filled, not when the next character comes. A
    // character at column 80, row 25 of the full text window therefore scrolls at once and leaves
    // the cursor at column 1, row 25.
    if (column + 1 > windowRight(machine)) {
        placeCursor(machine, window.windowLeft, row);
        lineFeed(machine);
    } else {
        placeCursor(machine, column + 1, row);
    }
}

}  // namespace

void setWindow(Machine& machine, int x1, int y1, int x2, int y2) {
    // A window that does not fit the screen is ignored, as the run-time support does.
    if (x1 < 1 || y1 < 1 || x2 > kTextColumns || y2 > kTextRows || x1 > x2 || y1 > y2)
        return;
    machine.console.windowLeft = x1;
    machine.console.windowTop = y1;
    machine.console.windowRight = x2;
    machine.console.windowBottom = y2;
    // The cursor always moves to the new window's top left corner; the screen contents stay.
    placeCursor(machine, x1, y1);
    machine.adapter.touch();
}

void clearWindow(Machine& machine) {
    checkBreak(machine);
    const ConsoleState& window = machine.console;
    fillCells(machine, window.windowLeft, window.windowTop, windowRight(machine),
              window.windowBottom);
    placeCursor(machine, window.windowLeft, window.windowTop);
    machine.adapter.touch();
}

void gotoXY(Machine& machine, int column, int row) {
    const ConsoleState& window = machine.console;
    // With windowLeft 5, column 3 is screen column 7. The check below uses the stored right edge,
    // so in graphics mode a column past 40 can be accepted; putCharacter then wraps before
    // drawing.
    int screenColumn = window.windowLeft + column - 1;
    int screenRow = window.windowTop + row - 1;
    // A position outside the window is ignored.
    if (column < 1 || row < 1 || screenColumn > window.windowRight ||
        screenRow > window.windowBottom) {
        return;
    }
    placeCursor(machine, screenColumn, screenRow);
    machine.adapter.touch();
}

int whereX(const Machine& machine) {
    return cursorColumn(machine) - machine.console.windowLeft + 1;
}

int whereY(const Machine& machine) {
    return cursorRow(machine) - machine.console.windowTop + 1;
}

void setTextColor(Machine& machine, uint8_t color) {
    // Colours above 15 carry the blink bit (16 and up add 128), as the run-time support does.
    uint8_t& attribute = machine.console.textAttribute;
    // Bits 0 to 3 are the foreground, 4 to 6 the background and 7 the blink. On a blue background
    // (0x10), colour 20 first gives 0x14, and its bit 0x10 then adds 0x80, making 0x94.
    attribute = static_cast<uint8_t>((attribute & 0x70) | (color & 0x8F));
    if (color & 0x10)
        attribute |= 0x80;
}

void setTextBackground(Machine& machine, uint8_t color) {
    uint8_t& attribute = machine.console.textAttribute;
    // Keeps foreground and blink. Only three bits fit, so background 12 becomes 4.
    attribute = static_cast<uint8_t>((attribute & 0x8F) | ((color & 0x07) << 4));
}

void writeChar(Machine& machine, uint8_t character) {
    checkBreak(machine);
    putCharacter(machine, character);
    machine.adapter.touch();
}

void writeText(Machine& machine, std::string_view text) {
    // Break is checked once for the whole text, before its first character.
    checkBreak(machine);
    for (char c : text)
        putCharacter(machine, static_cast<uint8_t>(c));
    machine.adapter.touch();
}

void writeInt(Machine& machine, int32_t value) {
    writeText(machine, std::to_string(value));
}

void writeLineEnd(Machine& machine) {
    checkBreak(machine);
    placeCursor(machine, machine.console.windowLeft, cursorRow(machine));
    lineFeed(machine);
    machine.adapter.touch();
}

}  // namespace qx
