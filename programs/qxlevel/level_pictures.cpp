/*
 * Marks start positions on a level's picture and enlarges pictures by whole pixels. StartMarks
 * packs each start position into an integer key and numbers its latest occurrence; inOrder sorts
 * by those numbers and unpacks the keys into records that markStartPositions can paint.
 */
#include "programs/qxlevel/level_pictures.h"

#include <algorithm>

#include "hosts/common/start_marks.h"

namespace qx {

// Marks are painted in the order of the records, so where two overlap the later one covers the
// earlier.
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
    if (!record.isCompleteStartMarker()) {
        return;
    }
    // A start position's pixel lies on the screen: x in 9 bits, y in 8, a letter in 7.
    const uint32_t key = (static_cast<uint32_t>(record.player) << 24) |
                         ((static_cast<uint32_t>(record.direction) & 0x7F) << 17) |
                         ((static_cast<uint32_t>(record.y) & 0xFF) << 9) |
                         (static_cast<uint32_t>(record.x) & 0x1FF);
    // A repeated mark overwrites its old number and so moves to the end: A, B, A leaves B at 1 and
    // A at 2, and inOrder gives B, A.
    last_[key] = count_++;
}

std::vector<LevelRecord> StartMarks::inOrder() const {
    std::vector<std::pair<uint64_t, uint32_t>> order;
    order.reserve(last_.size());
    for (const auto& [key, number] : last_) {
        // The number comes first in the pair because the sort compares it first; the map itself
        // has no useful order.
        order.emplace_back(number, key);
    }
    std::sort(order.begin(), order.end());
    std::vector<LevelRecord> marks;
    marks.reserve(order.size());
    for (const auto& [number, key] : order) {
        LevelRecord mark;
        mark.kind = LevelRecord::Kind::StartMarker;
        // Undoes the packing in add, so the shifts and masks must agree. For x 300 and y 100 the
        // low 17 bits are 100 * 512 + 300 = 51500, which give back 51500 >> 9 = 100 and 51500 &
        // 0x1FF = 300. Fields outside the key, such as line, keep their defaults.
        mark.player = static_cast<uint8_t>(key >> 24);
        mark.direction = static_cast<uint8_t>((key >> 17) & 0x7F);
        mark.y = static_cast<int16_t>((key >> 9) & 0xFF);
        mark.x = static_cast<int16_t>(key & 0x1FF);
        marks.push_back(mark);
    }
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
        // Source row y starts at output row y * scale: at scale 2, row 3 fills rows 6 and 7.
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
