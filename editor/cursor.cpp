/*
 * Draws the cursor's two margin markers and moves the cursor by cells or pixels. Drawing and
 * erasing share one routine per marker, told apart by a flag, so both touch the same pixels. The
 * markers take their place from the state, so a move must erase before it changes the coordinate
 * and draw after it; the other order would leave the old marker on the screen. Longer moves are
 * made of single steps and so keep to the same edges.
 */
#include "editor/cursor.h"

#include <cassert>

#include "pc/adapter.h"

namespace qx {
namespace {

// Marker colours: light edge, face, dark edge, darkest tip.
constexpr uint8_t kMarkerLight = 24;
constexpr uint8_t kMarkerFace = 25;
constexpr uint8_t kMarkerDark = 26;
constexpr uint8_t kMarkerDarkest = 27;
constexpr uint8_t kErased = 0;

// The margins the markers live in.
constexpr int kColumnMarkerTop = 3;
constexpr int kRowMarkerLeft = 5;

// The frame buffer holds one byte per pixel, row after row. The range is checked by assert alone,
// which is gone when NDEBUG is defined, so callers must keep the cursor within the playfield.
void plot(Adapter& adapter, int x, int y, uint8_t color) {
    assert(x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight);
    adapter.frameBuffer[static_cast<size_t>(y * kScreenWidth + x)] = color;
}

// A bevelled 10-cell bar: `along` runs the bar's length, `across` its 4 or 5 pixel
// thickness. plotAt maps (along, across) to the screen.
template <typename PlotAt>
void drawBevelledBar(int thickness, bool erase, PlotAt plotAt) {
    // The order of the tests settles the corners. With thickness 4, row 0 is light except for its
    // last pixel, rows 1 and 2 are light at the start, dark at the end and face between, and row 3
    // is dark except for its first pixel. The two odd corners are face colour, where the light and
    // dark edges meet.
    for (int across = 0; across < thickness; ++across) {
        for (int along = 0; along < kCellSize; ++along) {
            uint8_t color = kMarkerFace;
            if (across == 0) {
                color = along == kCellSize - 1 ? kMarkerFace : kMarkerLight;
            } else if (across == thickness - 1) {
                color = along == 0 ? kMarkerFace : kMarkerDark;
            } else if (along == 0) {
                color = kMarkerLight;
            } else if (along == kCellSize - 1) {
                color = kMarkerDark;
            }
            plotAt(along, across, erase ? kErased : color);
        }
    }
}

// The bar lies flat: along runs to the right from cursorX, across runs down from row 3 to row 6.
void gridColumnMarker(Adapter& adapter, const EditorState& state, bool erase) {
    drawBevelledBar(4, erase, [&](int along, int across, uint8_t color) {
        plot(adapter, state.cursorX + along, kColumnMarkerTop + across, color);
    });
    adapter.touch();
}

// The same bar turned on its side: along runs down from cursorY and across runs right, from column
// 5 to column 9, so the light long edge is at the left.
void gridRowMarker(Adapter& adapter, const EditorState& state, bool erase) {
    drawBevelledBar(5, erase, [&](int along, int across, uint8_t color) {
        plot(adapter, kRowMarkerLeft + across, state.cursorY + along, color);
    });
    adapter.touch();
}

// One colour per pixel across the marker's thickness. The array sizes must match the loops of the
// two fine markers, 4 rows and 5 columns.
constexpr uint8_t kFineColumnColors[4] = {kMarkerLight, kMarkerFace, kMarkerFace, kMarkerDark};
constexpr uint8_t kFineRowColors[5] = {kMarkerFace, kMarkerDark, kMarkerDark, kMarkerDark,
                                       kMarkerDarkest};

void fineColumnMarker(Adapter& adapter, const EditorState& state, bool erase) {
    for (int row = 0; row < 4; ++row) {
        plot(adapter, state.cursorX, kColumnMarkerTop + row,
             erase ? kErased : kFineColumnColors[row]);
    }
    adapter.touch();
}

void fineRowMarker(Adapter& adapter, const EditorState& state, bool erase) {
    for (int column = 0; column < 5; ++column) {
        plot(adapter, kRowMarkerLeft + column, state.cursorY,
             erase ? kErased : kFineRowColors[column]);
    }
    adapter.touch();
}

}  // namespace

void drawGridColumnMarker(Adapter& adapter, const EditorState& state) {
    gridColumnMarker(adapter, state, false);
}
void eraseGridColumnMarker(Adapter& adapter, const EditorState& state) {
    gridColumnMarker(adapter, state, true);
}
void drawGridRowMarker(Adapter& adapter, const EditorState& state) {
    gridRowMarker(adapter, state, false);
}
void eraseGridRowMarker(Adapter& adapter, const EditorState& state) {
    gridRowMarker(adapter, state, true);
}
void drawFineColumnMarker(Adapter& adapter, const EditorState& state) {
    fineColumnMarker(adapter, state, false);
}
void eraseFineColumnMarker(Adapter& adapter, const EditorState& state) {
    fineColumnMarker(adapter, state, true);
}
void drawFineRowMarker(Adapter& adapter, const EditorState& state) {
    fineRowMarker(adapter, state, false);
}
void eraseFineRowMarker(Adapter& adapter, const EditorState& state) {
    fineRowMarker(adapter, state, true);
}

void snapCursorToGrid(Adapter& adapter, EditorState& state) {
    // This must come before cursorX changes, since the erase finds the marker by the current
    // cursorX.
    eraseFineColumnMarker(adapter, state);
    // Integer division drops the part of a cell, counted from kPlayfieldLeft. With cells of 10
    // pixels, a cursor 27 pixels right of that edge goes to 20. This rounds to the left because
    // the moves never leave cursorX below kPlayfieldLeft.
    state.cursorX = static_cast<int16_t>(
        kPlayfieldLeft + kCellSize * ((state.cursorX - kPlayfieldLeft) / kCellSize));
    // No offset is taken off here, so the result is on the grid the moves use only while
    // kPlayfieldTop is a multiple of kCellSize.
    state.cursorY = static_cast<int16_t>(kCellSize * (state.cursorY / kCellSize));
}

// The moves test for the exact value one step past the edge: the cursor starts on the grid
// and only ever moves by whole steps from there, so it can reach no other value outside.
void moveCursorUp(Adapter& adapter, EditorState& state) {
    if (state.editorMode == EditorMode::Edit) {
        eraseGridRowMarker(adapter, state);
        state.cursorY = static_cast<int16_t>(state.cursorY - kCellSize);
        // From the top cell the step lands exactly one cell above kPlayfieldTop and is undone, so
        // the marker is drawn again where it was.
        if (state.cursorY == kPlayfieldTop - kCellSize) {
            state.cursorY = kPlayfieldTop;
        }
        drawGridRowMarker(adapter, state);
    } else {
        eraseFineRowMarker(adapter, state);
        state.cursorY = static_cast<int16_t>(state.cursorY - 1);
        if (state.cursorY == kPlayfieldTop - 1) {
            state.cursorY = kPlayfieldTop;
        }
        drawFineRowMarker(adapter, state);
    }
}

void moveCursorDown(Adapter& adapter, EditorState& state) {
    if (state.editorMode == EditorMode::Edit) {
        eraseGridRowMarker(adapter, state);
        state.cursorY = static_cast<int16_t>(state.cursorY + kCellSize);
        // cursorY names the top pixel of a cell, so the limit in Edit mode is the top of the last
        // cell and not the bottom of the playfield.
        if (state.cursorY == kLastCellTop + kCellSize) {
            state.cursorY = kLastCellTop;
        }
        drawGridRowMarker(adapter, state);
    } else {
        eraseFineRowMarker(adapter, state);
        state.cursorY = static_cast<int16_t>(state.cursorY + 1);
        // In pixel steps kPlayfieldBottom itself can still be reached; only the pixel after it is
        // refused.
        if (state.cursorY == kPlayfieldBottom + 1) {
            state.cursorY = kPlayfieldBottom;
        }
        drawFineRowMarker(adapter, state);
    }
}

void moveCursorLeft(Adapter& adapter, EditorState& state) {
    if (state.editorMode == EditorMode::Edit) {
        // Only the column marker is redrawn for a sideways move: the row marker depends on cursorY
        // alone, which stays as it is.
        eraseGridColumnMarker(adapter, state);
        state.cursorX = static_cast<int16_t>(state.cursorX - kCellSize);
        if (state.cursorX == kPlayfieldLeft - kCellSize) {
            state.cursorX = kPlayfieldLeft;
        }
        drawGridColumnMarker(adapter, state);
    } else {
        eraseFineColumnMarker(adapter, state);
        state.cursorX = static_cast<int16_t>(state.cursorX - 1);
        if (state.cursorX == kPlayfieldLeft - 1) {
            state.cursorX = kPlayfieldLeft;
        }
        drawFineColumnMarker(adapter, state);
    }
}

void moveCursorRight(Adapter& adapter, EditorState& state) {
    if (state.editorMode == EditorMode::Edit) {
        eraseGridColumnMarker(adapter, state);
        state.cursorX = static_cast<int16_t>(state.cursorX + kCellSize);
        // As with the rows, the limit here is the left pixel of the last cell, while pixel steps
        // below may go on to kPlayfieldRight.
        if (state.cursorX == kLastCellLeft + kCellSize) {
            state.cursorX = kLastCellLeft;
        }
        drawGridColumnMarker(adapter, state);
    } else {
        eraseFineColumnMarker(adapter, state);
        state.cursorX = static_cast<int16_t>(state.cursorX + 1);
        if (state.cursorX == kPlayfieldRight + 1) {
            state.cursorX = kPlayfieldRight;
        }
        drawFineColumnMarker(adapter, state);
    }
}

void moveCursorTo(Adapter& adapter, EditorState& state, int16_t x, int16_t y) {
    // Each loop stops at the target or where a step no longer moves the cursor, so a target
    // the arrows cannot reach ends next to it rather than never.
    auto step = [&](int16_t& coordinate, auto move) {
        // coordinate refers to the cursorX or cursorY of the very state that move changes, so the
        // old value has to be copied first. At an edge the move takes its step back, the values
        // are equal and the loop ends.
        const int16_t before = coordinate;
        move(adapter, state);
        return coordinate != before;
    };
    // An off-grid target in Edit mode is overshot and then stepped back over. With cells of 10
    // pixels and a target 15 right of the cursor, this loop goes to 10 and 20, and the next
    // returns to 10 and stops, being no longer past the target. Since the first loop is not
    // entered again, the two cannot swing back and forth.
    while (state.cursorX < x && step(state.cursorX, moveCursorRight)) {
    }
    while (state.cursorX > x && step(state.cursorX, moveCursorLeft)) {
    }
    while (state.cursorY < y && step(state.cursorY, moveCursorDown)) {
    }
    while (state.cursorY > y && step(state.cursorY, moveCursorUp)) {
    }
}

}  // namespace qx
