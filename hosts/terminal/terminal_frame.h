#pragma once

#include <cstdint>
#include <vector>

namespace qx {

// A colour as the terminal is told it: 0xRRGGBB for 24-bit terminals, an index 16 to 255
// for 256-colour ones, or one of the two markers below.
using TerminalColor = uint32_t;
inline constexpr TerminalColor kDefaultColor = 0xFFFFFFFE;  // the terminal's own colour
inline constexpr TerminalColor kAnyColor = 0xFFFFFFFF;      // a colour the cell does not show

// One character cell of the terminal. Cells are kept canonical, so that two cells that
// look the same compare equal: a blank does not show its foreground, a full block does
// not show its background.
struct TerminalCell {
    char32_t glyph = U' ';
    TerminalColor foreground = kAnyColor;
    TerminalColor background = kDefaultColor;
    bool blink = false;
    // A cell of one colour (the background) in the half-block picture: drawn as a blank
    // or a full block, whichever the current colours make shorter.
    bool solid = false;
    // A cell of two pixels in the half-block picture, the upper one in the foreground:
    // drawn as an upper half block, or as a lower one with the colours swapped.
    bool pixelPair = false;
    friend bool operator==(const TerminalCell&, const TerminalCell&) = default;
};

inline bool isBlankGlyph(char32_t glyph) {
    return glyph == U' ' || glyph == U'\u00A0';
}
inline constexpr char32_t kFullBlock = U'\u2588';
inline constexpr char32_t kUpperHalfBlock = U'\u2580';
inline constexpr char32_t kLowerHalfBlock = U'\u2584';

// Makes a cell canonical (see TerminalCell).
inline TerminalCell canonicalCell(TerminalCell cell) {
    if (cell.solid || isBlankGlyph(cell.glyph)) {
        cell.foreground = kAnyColor;
        cell.blink = false;
    } else if (cell.glyph == kFullBlock && !cell.blink) {
        cell.background = kAnyColor;
    }
    return cell;
}

struct CellGrid {
    int columns = 0;
    int rows = 0;
    std::vector<TerminalCell> cells;

    void reset(int newColumns, int newRows, TerminalCell fill = {}) {
        columns = newColumns;
        rows = newRows;
        cells.assign(static_cast<size_t>(columns) * static_cast<size_t>(rows), fill);
    }
    TerminalCell& at(int column, int row) {
        return cells[static_cast<size_t>(row) * columns + column];
    }
    const TerminalCell& at(int column, int row) const {
        return cells[static_cast<size_t>(row) * columns + column];
    }
};

// The terminal's own cursor, which shows the text cursor.
struct TerminalCursor {
    bool visible = false;
    int column = 0;
    int row = 0;
    bool block = false;  // a block rather than an underline
    friend bool operator==(const TerminalCursor&, const TerminalCursor&) = default;
};

// Everything the terminal shows: the cells of its whole window and the cursor.
struct TerminalFrame {
    CellGrid grid;
    TerminalCursor cursor;
};

}  // namespace qx
