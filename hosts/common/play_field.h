#pragma once

namespace qx {

// A pixel of the PC's 320x200 screen.
struct PcPixel {
    int x = 0;
    int y = 0;
    friend bool operator==(const PcPixel&, const PcPixel&) = default;
};

// The editor's play field and its grid, in screen pixels, as the editor draws them: 29
// columns and 17 rows of cells of 10 by 10 pixels, from (15, 10) to (304, 179).
inline constexpr int kFieldLeft = 15;
inline constexpr int kFieldTop = 10;
inline constexpr int kFieldColumns = 29;
inline constexpr int kFieldRows = 17;
inline constexpr int kFieldCell = 10;

// Whether a pixel lies on the editor's play field.
constexpr bool onPlayField(PcPixel pixel) {
    return pixel.x >= kFieldLeft && pixel.x < kFieldLeft + kFieldColumns * kFieldCell &&
           pixel.y >= kFieldTop && pixel.y < kFieldTop + kFieldRows * kFieldCell;
}

// The top-left pixel of the play-field cell that holds a pixel of the play field.
constexpr PcPixel cellOf(PcPixel pixel) {
    return {kFieldLeft + (pixel.x - kFieldLeft) / kFieldCell * kFieldCell,
            pixel.y / kFieldCell * kFieldCell};
}

}  // namespace qx
