/*
 * Checks the editor's cursor drawing and movement by comparing the complete frame buffer with a
 * hand-written map of expected pixels. The shape functions build such a map from a cursor
 * coordinate, erased() turns it into the black pixels an erase leaves, and expectScreen() demands
 * the untouched fill value everywhere else. The tests call the draw, erase, move and snap
 * functions directly on the fixture's adapter and state, so whatever one call leaves on the screen
 * or in the cursor is the starting point of the next. Tests that do not set a cursor rely on the
 * state starting in Edit mode at (15, 10).
 */
#include "editor/cursor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <utility>

#include "pc/adapter.h"

namespace qx {
namespace {

using Pixels = std::map<std::pair<int, int>, uint8_t>;  // (x, y) -> colour

// 0xAA is 170, which is neither a marker colour (24 to 27) nor the 0 written by an erase, so a
// write outside the expected pixels cannot pass unnoticed.
constexpr uint8_t kUntouched = 0xAA;

void fillRow(Pixels& p, int y, int x1, int x2, uint8_t color) {
    for (int x = x1; x <= x2; ++x) {
        p[{x, y}] = color;
    }
}

// The marker shapes, written out row by row as the editor's look defines them.
Pixels gridColumnMarker(int X) {
    Pixels p;
    fillRow(p, 3, X, X + 8, 24);
    p[{X + 9, 3}] = 25;
    for (int y : {4, 5}) {
        p[{X, y}] = 24;
        fillRow(p, y, X + 1, X + 8, 25);
        p[{X + 9, y}] = 26;
    }
    // The bottom row is dark from its second pixel on; its left corner takes the middle colour, as
    // the right corner of the top row does.
    p[{X, 6}] = 25;
    fillRow(p, 6, X + 1, X + 9, 26);
    return p;
}

// The same bevel on its side: columns 5 to 9, rows Y to Y + 9. Column markers start at x = 15 and
// row markers at y = 10 or beyond, so the two kinds share no pixel and their maps can be merged in
// either order.
Pixels gridRowMarker(int Y) {
    Pixels p;
    fillRow(p, Y, 5, 8, 24);
    p[{9, Y}] = 25;
    for (int y = Y + 1; y <= Y + 8; ++y) {
        p[{5, y}] = 24;
        fillRow(p, y, 6, 8, 25);
        p[{9, y}] = 26;
    }
    p[{5, Y + 9}] = 25;
    fillRow(p, Y + 9, 6, 9, 26);
    return p;
}

// One pixel wide, at the cursor's exact column, on the same rows as the grid column marker.
Pixels fineColumnMarker(int X) {
    return {{{X, 3}, 24}, {{X, 4}, 25}, {{X, 5}, 25}, {{X, 6}, 26}};
}

Pixels fineRowMarker(int Y) {
    return {{{5, Y}, 25}, {{6, Y}, 26}, {{7, Y}, 26}, {{8, Y}, 26}, {{9, Y}, 27}};
}

// Keeps the positions and sets the colours to 0. An erase paints black instead of restoring what
// was there, so erased pixels must stay in the map; dropping them would make expectScreen() expect
// the untouched value.
Pixels erased(const Pixels& marker) {
    Pixels p = marker;
    for (auto& [position, color] : p) {
        color = 0;
    }
    return p;
}

class CursorTest : public testing::Test {
  protected:
    // The fill gives the whole screen a known value before a test draws, which is what lets
    // expectScreen() judge pixels that no marker should reach.
    CursorTest() { adapter.frameBuffer.fill(kUntouched); }

    uint8_t pixel(int x, int y) const {
        return adapter.frameBuffer[static_cast<size_t>(y * kScreenWidth + x)];
    }

    // Every pixel of the screen: those listed have their colour, all others are untouched.
    void expectScreen(const Pixels& expected) const {
        int mismatches = 0;
        for (int y = 0; y < kScreenHeight; ++y) {
            for (int x = 0; x < kScreenWidth; ++x) {
                auto it = expected.find({x, y});
                const uint8_t want = it == expected.end() ? kUntouched : it->second;
                // The count rises for each wrong pixel but only the first ten are reported, so a
                // marker drawn in the wrong place does not flood the log; the total is still
                // checked after the loops.
                if (pixel(x, y) != want && ++mismatches <= 10) {
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << int(pixel(x, y))
                                  << ", expected " << int(want);
                }
            }
        }
        EXPECT_EQ(mismatches, 0);
    }

    Adapter adapter;
    EditorState state;
};

using MarkerOperation = void (*)(Adapter&, const EditorState&);

// Ties a draw and erase pair to the function giving its expected pixels, so one test body serves
// the four markers.
struct MarkerCase {
    const char* name;
    MarkerOperation draw;
    MarkerOperation erase;
    Pixels (*shape)(int);
    bool alongX;  // the shape follows cursorX, else cursorY
};

const MarkerCase kMarkerCases[] = {
    {"GridColumn", drawGridColumnMarker, eraseGridColumnMarker, gridColumnMarker, true},
    {"GridRow", drawGridRowMarker, eraseGridRowMarker, gridRowMarker, false},
    {"FineColumn", drawFineColumnMarker, eraseFineColumnMarker, fineColumnMarker, true},
    {"FineRow", drawFineRowMarker, eraseFineRowMarker, fineRowMarker, false},
};

TEST_F(CursorTest, EachMarkerDrawsAndErasesExactlyItsPixels) {
    // The first and last grid cells, one in between, the last pixel position (304, 179), and (123,
    // 57), which lies on no cell corner. Grid markers are expected at the raw cursor there too:
    // drawing does not snap.
    const std::pair<int16_t, int16_t> cursors[] = {
        {15, 10}, {135, 90}, {295, 170}, {304, 179}, {123, 57}};
    for (const MarkerCase& marker : kMarkerCases) {
        for (auto [x, y] : cursors) {
            SCOPED_TRACE(testing::Message() << marker.name << " at (" << x << ", " << y << ")");
            // Without a fresh fill, the black pixels of the previous case would count as
            // mismatches.
            adapter.frameBuffer.fill(kUntouched);
            state.cursorX = x;
            state.cursorY = y;
            const uint64_t changes = adapter.changeCount;
            marker.draw(adapter, state);
            EXPECT_GT(adapter.changeCount, changes) << "the host is told of the change";
            expectScreen(marker.shape(marker.alongX ? x : y));
            marker.erase(adapter, state);
            expectScreen(erased(marker.shape(marker.alongX ? x : y)));
        }
    }
}

struct MoveCase {
    EditorMode mode;
    void (*move)(Adapter&, EditorState&);
    int16_t fromX, fromY, toX, toY;
};

TEST_F(CursorTest, MovesStepByCellOrPixelAndStopAtTheEdges) {
    // Each move appears in both modes, once with room to step and once at its limit. Edit steps by
    // 10 and stops at 295 and 170; StartPosition steps by 1 and reaches 304 and 179, the last
    // pixel of that final cell (295 + 9, 170 + 9).
    const MoveCase cases[] = {
        {EditorMode::Edit, moveCursorLeft, 25, 10, 15, 10},
        {EditorMode::Edit, moveCursorLeft, 15, 10, 15, 10},
        {EditorMode::Edit, moveCursorRight, 15, 10, 25, 10},
        {EditorMode::Edit, moveCursorRight, 295, 10, 295, 10},
        {EditorMode::Edit, moveCursorUp, 15, 20, 15, 10},
        {EditorMode::Edit, moveCursorUp, 15, 10, 15, 10},
        {EditorMode::Edit, moveCursorDown, 15, 10, 15, 20},
        {EditorMode::Edit, moveCursorDown, 15, 170, 15, 170},
        {EditorMode::StartPosition, moveCursorLeft, 16, 10, 15, 10},
        {EditorMode::StartPosition, moveCursorLeft, 15, 10, 15, 10},
        {EditorMode::StartPosition, moveCursorRight, 303, 10, 304, 10},
        {EditorMode::StartPosition, moveCursorRight, 304, 10, 304, 10},
        {EditorMode::StartPosition, moveCursorUp, 15, 11, 15, 10},
        {EditorMode::StartPosition, moveCursorUp, 15, 10, 15, 10},
        {EditorMode::StartPosition, moveCursorDown, 15, 178, 15, 179},
        {EditorMode::StartPosition, moveCursorDown, 15, 179, 15, 179},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "mode " << int(c.mode) << " from (" << c.fromX << ", " << c.fromY << ")");
        state.editorMode = c.mode;
        state.cursorX = c.fromX;
        state.cursorY = c.fromY;
        c.move(adapter, state);
        EXPECT_EQ(state.cursorX, c.toX);
        EXPECT_EQ(state.cursorY, c.toY);
        EXPECT_EQ(state.editorMode, c.mode);
    }
}

TEST_F(CursorTest, EditMovesWalkTheWholeGridAndNoFurther) {
    // Forty steps are more than enough: 28 reach the last column (15 + 28 * 10 = 295) and 16 the
    // last row (10 + 16 * 10 = 170), so the remaining ones press against the edges.
    for (int i = 0; i < 40; ++i) {
        moveCursorRight(adapter, state);
        moveCursorDown(adapter, state);
        EXPECT_LE(state.cursorX, 295);
        EXPECT_LE(state.cursorY, 170);
        // Columns are offset by 15, so the remainder is taken after subtracting it; rows are plain
        // multiples of 10.
        EXPECT_EQ((state.cursorX - 15) % 10, 0);
        EXPECT_EQ(state.cursorY % 10, 0);
    }
    EXPECT_EQ(state.cursorX, 295);
    EXPECT_EQ(state.cursorY, 170);
}

TEST_F(CursorTest, AMoveAtTheEdgeStillErasesAndRedrawsItsMarker) {
    // A stray pixel in the marker's place is replaced by the marker again.
    drawGridColumnMarker(adapter, state);
    drawGridRowMarker(adapter, state);
    // (17, 4) lies inside the column marker at 15 and (7, 12) inside the row marker at 10; both
    // should be 25.
    adapter.frameBuffer[4 * kScreenWidth + 17] = 99;
    adapter.frameBuffer[12 * kScreenWidth + 7] = 99;
    // The cursor is already at (15, 10), so neither call changes it, yet both must repaint their
    // marker.
    moveCursorLeft(adapter, state);
    moveCursorUp(adapter, state);
    Pixels expected = gridColumnMarker(15);
    expected.merge(gridRowMarker(10));
    expectScreen(expected);
}

TEST_F(CursorTest, AMoveLeavesTheOtherAxisMarker) {
    drawGridColumnMarker(adapter, state);
    drawGridRowMarker(adapter, state);
    moveCursorRight(adapter, state);
    Pixels expected = erased(gridColumnMarker(15));
    // Assignment lets the new marker win over an erased entry, whereas merge() keeps the entry
    // already present. Here columns 15 to 24 and 25 to 34 do not overlap, so nothing is contested.
    for (auto& [position, color] : gridColumnMarker(25)) {
        expected[position] = color;
    }
    expected.merge(gridRowMarker(10));
    expectScreen(expected);
}

TEST_F(CursorTest, FineMovesEraseTheOldPixelMarker) {
    state.editorMode = EditorMode::StartPosition;
    drawFineColumnMarker(adapter, state);
    drawFineRowMarker(adapter, state);
    moveCursorRight(adapter, state);
    moveCursorDown(adapter, state);
    // merge() never replaces an existing key; this is fine here because the old and new markers
    // lie on neighbouring columns and rows and share no position.
    Pixels expected = erased(fineColumnMarker(15));
    expected.merge(erased(fineRowMarker(10)));
    expected.merge(fineColumnMarker(16));
    expected.merge(fineRowMarker(11));
    expectScreen(expected);
}

struct SnapCase {
    int16_t x, y, snappedX, snappedY;
};

TEST_F(CursorTest, SnapPutsTheCursorOnTheTopLeftOfItsCell) {
    // The column is 15 + (x - 15) / 10 * 10 in whole numbers and the row y / 10 * 10. So 274 gives
    // 15 + 25 * 10 = 265, while 275 already starts the next cell; 179 gives 170.
    const SnapCase cases[] = {
        {304, 179, 295, 170}, {271, 10, 265, 10},   {274, 19, 265, 10}, {275, 20, 275, 20},
        {15, 10, 15, 10},     {295, 170, 295, 170}, {24, 11, 15, 10},   {16, 178, 15, 170},
    };
    for (const SnapCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
        state.editorMode = EditorMode::StartPosition;
        state.cursorX = c.x;
        state.cursorY = c.y;
        snapCursorToGrid(adapter, state);
        EXPECT_EQ(state.cursorX, c.snappedX);
        EXPECT_EQ(state.cursorY, c.snappedY);
        EXPECT_EQ(state.editorMode, EditorMode::StartPosition) << "the mode is the caller's";
    }
}

TEST_F(CursorTest, SnapErasesOnlyTheFineColumnMarker) {
    state.editorMode = EditorMode::StartPosition;
    state.cursorX = 123;
    state.cursorY = 57;
    drawFineColumnMarker(adapter, state);
    drawFineRowMarker(adapter, state);
    snapCursorToGrid(adapter, state);
    // The cursor is now at (115, 50), but the fine row marker is still on screen at row 57:
    // snapping leaves it for the caller to paint over.
    Pixels expected = erased(fineColumnMarker(123));
    expected.merge(fineRowMarker(57));
    expectScreen(expected);

    // The caller's redraw covers both: column 123 lies in the new column marker (115 to 124)
    // and row 57 in the new row marker (50 to 59).
    drawGridRowMarker(adapter, state);
    drawGridColumnMarker(adapter, state);
    Pixels redrawn = gridColumnMarker(115);
    redrawn.merge(gridRowMarker(50));
    expectScreen(redrawn);
}

TEST_F(CursorTest, EnteringAndLeavingStartPositionModeInPlaceRestoresTheGridMarkers) {
    state.cursorX = 135;
    state.cursorY = 90;
    drawGridColumnMarker(adapter, state);
    drawGridRowMarker(adapter, state);
    // A copy of the frame, not a reference, since the buffer is drawn on below.
    const auto before = adapter.frameBuffer;

    // The grid markers go first because the fine ones lie inside them: at column 135, erasing
    // afterwards would wipe the fine pixels just drawn.
    eraseGridColumnMarker(adapter, state);
    eraseGridRowMarker(adapter, state);
    drawFineColumnMarker(adapter, state);
    drawFineRowMarker(adapter, state);
    state.editorMode = EditorMode::StartPosition;

    // (135, 90) is already a cell corner, so the cursor stays put and the redrawn grid markers
    // must cover what the fine ones left.
    snapCursorToGrid(adapter, state);
    state.editorMode = EditorMode::Edit;
    drawGridRowMarker(adapter, state);
    drawGridColumnMarker(adapter, state);
    EXPECT_TRUE(adapter.frameBuffer == before);
}

}  // namespace
}  // namespace qx
