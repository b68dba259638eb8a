#pragma once

#include <vector>

namespace qx {

// Which pixels of the 320x200 screen stand for each pixel of a smaller half-block picture.
// Each picture pixel covers a span of screen pixels. It shows one of them: the middle one,
// except that the thin things a person must see keep their rows and columns: the column
// marker (rows 3 to 6), the row marker (columns 5 to 9) and the tool bar (rows 185 to 194).
// Within the marker rows and columns the brightest pixel of the span is shown (pooling), so
// that a one-pixel marker does not fall between the samples.
struct PixelSpan {
    int first = 0;   // first screen pixel of the span
    int end = 0;     // one past the last
    int sample = 0;  // the pixel shown
    bool pooled = false;
};

struct HalfBlockScaling {
    int width = 0;   // picture pixels across (terminal columns)
    int height = 0;  // picture pixels down (twice the terminal rows)
    std::vector<PixelSpan> columns;
    std::vector<PixelSpan> rows;
};

// The largest picture with the screen's proportions that fits into maxColumns terminal
// columns and maxRows terminal rows (two pixels each), at most one cell per pixel pair.
HalfBlockScaling fitHalfBlockPicture(int maxColumns, int maxRows);

}  // namespace qx
