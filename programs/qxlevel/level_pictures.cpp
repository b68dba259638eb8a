/*
 * Makes the final RGB pictures of a level from its rendered screen: start positions are collected,
 * the picture is enlarged or reduced, and the marks are painted on. StartMarks gathers positions
 * while records are read, and its ordered list feeds either markStartPositions or fittedPlayField.
 * The first paints on a full-size screen, so enlarging comes after it; the second reduces first
 * and paints last.
 */
#include "programs/qxlevel/level_pictures.h"

#include <algorithm>

#include "editor/editor_state.h"
#include "hosts/common/start_marks.h"
#include "programs/qxlevel/picture_fit.h"

namespace qx {

void markStartPositions(RgbImage& image, std::span<const LevelRecord> records) {
    for (const LevelRecord& record : records) {
        if (!record.isCompleteStartMarker()) {
            continue;
        }
        const StartPositionMark mark{true, record.x, record.y, static_cast<char>(record.direction)};
        paintMarkSquares(image, startMarkSquares(mark, record.player));
    }
}

void StartMarks::add(const LevelRecord& record) {
    if (record.isCompleteStartMarker()) {
        // A later record overwrites the earlier one, so records must be added in the order of the
        // file. Player 2 has the second slot, any other number the first.
        inForce_[record.player == 2 ? 1 : 0] = record;
    }
}

std::vector<LevelRecord> StartMarks::inOrder() const {
    std::vector<LevelRecord> marks;
    for (const std::optional<LevelRecord>& mark : inForce_) {
        if (mark) {
            marks.push_back(*mark);
        }
    }
    // The slots are in player order, so sorting by line is what puts the earlier mark first; where
    // two marks overlap, the later one is painted on top.
    std::sort(marks.begin(), marks.end(),
              [](const LevelRecord& a, const LevelRecord& b) { return a.line < b.line; });
    return marks;
}

RgbImage scaled(const RgbImage& image, int scale) {
    if (scale <= 1) {
        return image;
    }
    RgbImage out;
    out.width = image.width * scale;
    out.height = image.height * scale;
    // Widened before multiplying, so that the byte count is not computed in int.
    out.pixels.resize(static_cast<size_t>(out.width) * out.height * 3);
    const size_t rowBytes = static_cast<size_t>(out.width) * 3;
    for (int y = 0; y < image.height; ++y) {
        // Source row y fills output rows y * scale onwards: with scale 3, row 2 becomes rows 6, 7
        // and 8.
        uint8_t* const first = &out.pixels[static_cast<size_t>(y) * scale * rowBytes];
        uint8_t* to = first;
        const uint8_t* from = &image.pixels[static_cast<size_t>(y) * image.width * 3];
        for (int x = 0; x < image.width; ++x, from += 3) {
            for (int copy = 0; copy < scale; ++copy, to += 3) {
                std::copy(from, from + 3, to);
            }
        }
        // The other scale - 1 rows repeat the first.
        for (int copy = 1; copy < scale; ++copy) {
            std::copy(first, first + rowBytes, first + copy * rowBytes);
        }
    }
    return out;
}

namespace {

// Moves a mark whole into a picture of that size where it would reach past an edge: near
// the play field's edge, a mark of full size in a small picture would lose its number.
void keepInside(std::vector<MarkSquare>& squares, int width, int height) {
    if (squares.empty())
        return;
    int left = width, top = height, right = 0, bottom = 0;
    for (const MarkSquare& square : squares) {
        left = std::min(left, square.x);
        top = std::min(top, square.y);
        right = std::max(right, square.x + square.size);
        bottom = std::max(bottom, square.y + square.size);
    }
    // high is one past the last pixel, so high == size still fits. In a size of 64, a mark from 60
    // to 70 moves by -6, to 54 to 64. One from 2 to 70 is too long and moves only by -2, so its
    // low edge stops at 0 and the far end is cut.
    const auto shift = [](int low, int high, int size) {
        return low < 0 ? -low : high > size ? std::max(size - high, -low) : 0;
    };
    const int dx = shift(left, right, width);
    const int dy = shift(top, bottom, height);
    // One shift for all squares keeps the shape of the mark.
    for (MarkSquare& square : squares) {
        square.x += dx;
        square.y += dy;
    }
}

}  // namespace

RgbImage fittedPlayField(const RgbImage& screen, std::span<const LevelRecord> marks, int box) {
    constexpr int kWidth = kPlayfieldRight - kPlayfieldLeft + 1;
    constexpr int kHeight = kPlayfieldBottom - kPlayfieldTop + 1;
    RgbImage field{kWidth, kHeight, std::vector<uint8_t>(size_t{kWidth} * kHeight * 3)};
    for (int y = 0; y < kHeight; ++y) {
        // The screen must reach the play field's right and bottom edges, with three bytes a pixel
        // and no padding between rows.
        const auto from =
            screen.pixels.begin() +
            ((static_cast<ptrdiff_t>(y) + kPlayfieldTop) * screen.width + kPlayfieldLeft) * 3;
        std::copy(from, from + kWidth * 3,
                  field.pixels.begin() + static_cast<ptrdiff_t>(y) * kWidth * 3);
    }
    RgbImage picture = fitted(field, box);
    for (const LevelRecord& record : marks) {
        if (!record.isCompleteStartMarker())
            continue;
        // The pixel's place in the smaller picture, the centre of what it became.
        const auto place = [](int at, int first, int from, int to) {
            // With from 290 and to 128, the first pixel gives 1 * 128 / 580 = 0 and the last 579 *
            // 128 / 580 = 127, so a position inside the field stays inside the picture.
            return static_cast<int16_t>(((at - first) * 2 + 1) * to / (from * 2));
        };
        const StartPositionMark mark{true, place(record.x, kPlayfieldLeft, kWidth, picture.width),
                                     place(record.y, kPlayfieldTop, kHeight, picture.height),
                                     static_cast<char>(record.direction)};
        std::vector<MarkSquare> squares = startMarkSquares(mark, record.player);
        keepInside(squares, picture.width, picture.height);
        paintMarkSquares(picture, squares);
    }
    return picture;
}

}  // namespace qx
