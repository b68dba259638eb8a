#include "programs/qxlevel/level_pictures.h"

#include <algorithm>

#include "hosts/common/start_marks.h"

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
    out.pixels.resize(static_cast<size_t>(out.width) * out.height * 3);
    const size_t rowBytes = static_cast<size_t>(out.width) * 3;
    for (int y = 0; y < image.height; ++y) {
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

}  // namespace qx
