/*
 * Fits the screen into a terminal's cells and works out, for each picture pixel, which screen
 * pixels it covers and which one represents it. The fitted size is settled first, then spans()
 * runs once per axis with that axis's kept bands.
 */
#include "hosts/terminal/half_block_scaling.h"

#include <algorithm>

#include "pc/adapter.h"

namespace qx {
namespace {

// Rows and columns of the screen whose pixels must stay in the picture.
struct KeptBand {
    int first;
    int last;
    int preferred;
    bool pooled;
};

constexpr KeptBand kKeptRows[] = {
    {3, 6, 4, true},         // the column marker
    {185, 194, 189, false},  // the tool bar
};
constexpr KeptBand kKeptColumns[] = {
    {5, 9, 7, true},  // the row marker
};

template <size_t N>
std::vector<PixelSpan> spans(int pictureSize, int screenSize, const KeptBand (&kept)[N]) {
    std::vector<PixelSpan> result(static_cast<size_t>(pictureSize));
    for (int i = 0; i < pictureSize; ++i) {
        PixelSpan& span = result[static_cast<size_t>(i)];
        span.first = i * screenSize / pictureSize;
        span.end = std::max(span.first + 1, (i + 1) * screenSize / pictureSize);
        span.sample = (span.first + span.end - 1) / 2;
        if (pictureSize >= screenSize)
            continue;
        // Moves the sample to the overlap's line nearest the preferred one: at 48 picture rows,
        // row 0 covers 0 to 3 and samples 3, row 1 covers 4 to 7 and samples 4.
        for (const KeptBand& band : kept) {
            int first = std::max(span.first, band.first);
            int last = std::min(span.end - 1, band.last);
            if (first > last)
                continue;
            span.sample = std::clamp(band.preferred, first, last);
            span.pooled = band.pooled;
        }
    }
    return result;
}

}  // namespace

HalfBlockScaling fitHalfBlockPicture(int maxColumns, int maxRows) {
    HalfBlockScaling scaling;
    int width = std::min(maxColumns, kScreenWidth);
    int height = width * kScreenHeight / kScreenWidth;
    // For 80 columns and 24 rows, 80x50 is too tall, so it becomes 76x48.
    if (height > maxRows * 2) {
        height = maxRows * 2;
        width = height * kScreenWidth / kScreenHeight;
    }
    // A cell holds two pixels, so the height must be even.
    height &= ~1;
    if (width <= 0 || height <= 0)
        return scaling;
    scaling.width = width;
    scaling.height = height;
    scaling.columns = spans(width, kScreenWidth, kKeptColumns);
    scaling.rows = spans(height, kScreenHeight, kKeptRows);
    return scaling;
}

}  // namespace qx
