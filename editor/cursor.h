#pragma once

#include "editor/editor_state.h"

namespace qx {

struct Adapter;

// The cursor is shown by two markers in the screen margins: a column marker in rows 3 to 6
// above the cursor's column and a row marker in columns 5 to 9 beside its row. In Edit mode
// they span a whole cell (grid markers), in StartPosition mode one pixel (fine markers).
// Each writes the frame buffer directly at the cursor of state, without clipping; each
// erase writes colour 0 into exactly the pixels of its draw.
void drawGridColumnMarker(Adapter& adapter, const EditorState& state);
void eraseGridColumnMarker(Adapter& adapter, const EditorState& state);
void drawGridRowMarker(Adapter& adapter, const EditorState& state);
void eraseGridRowMarker(Adapter& adapter, const EditorState& state);
void drawFineColumnMarker(Adapter& adapter, const EditorState& state);
void eraseFineColumnMarker(Adapter& adapter, const EditorState& state);
void drawFineRowMarker(Adapter& adapter, const EditorState& state);
void eraseFineRowMarker(Adapter& adapter, const EditorState& state);

// Puts the cursor back on the grid when StartPosition mode ends: erases the fine column
// marker at the old column and moves the cursor to the top-left pixel of its cell. The fine
// row marker stays: the grid row marker the caller draws next covers it.
void snapCursorToGrid(Adapter& adapter, EditorState& state);

// One arrow key press in the current mode: the marker of the moving axis is erased, the
// cursor steps one cell (Edit) or one pixel (StartPosition), a step past the edge is taken
// back, and the marker is drawn again.
void moveCursorUp(Adapter& adapter, EditorState& state);
void moveCursorDown(Adapter& adapter, EditorState& state);
void moveCursorLeft(Adapter& adapter, EditorState& state);
void moveCursorRight(Adapter& adapter, EditorState& state);

// Arrow presses in the current mode that take the cursor to (x, y): right or left, then
// down or up. A target off the grid in Edit mode, or outside the playfield, leaves the
// cursor as near to it as the arrows go.
void moveCursorTo(Adapter& adapter, EditorState& state, int16_t x, int16_t y);

}  // namespace qx
