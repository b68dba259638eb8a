#include "programs/qxlevel/level_pictures.h"

#include <algorithm>
#include <array>

#include "hosts/common/start_marks.h"
#include "pc/cp437.h"
#include "pc/vga_font.h"

namespace qx {
namespace {

constexpr size_t kSheetColumns = 4;
constexpr int kSheetMargin = 8;
constexpr int kLabelHeight = 16;
constexpr int kLabelGap = 4;
constexpr int kGlyphWidth = 9;
constexpr Rgb kSheetGround{40, 40, 40};
constexpr Rgb kLabelColor{230, 230, 230};

void put(RgbImage& image, int x, int y, Rgb color) {
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) {
        return;
    }
    uint8_t* pixel = &image.pixels[(static_cast<size_t>(y) * image.width + x) * 3];
    pixel[0] = color.r;
    pixel[1] = color.g;
    pixel[2] = color.b;
}

void drawText(RgbImage& image, int left, int top, const std::string& cp437, Rgb color) {
    for (size_t i = 0; i < cp437.size(); ++i) {
        const auto code = static_cast<uint8_t>(cp437[i]);
        for (int row = 0; row < kLabelHeight; ++row) {
            const uint16_t bits = textGlyphRow(code, row);
            for (int column = 0; column < kGlyphWidth; ++column) {
                if (bits & (0x100 >> column)) {
                    put(image, left + static_cast<int>(i) * kGlyphWidth + column, top + row, color);
                }
            }
        }
    }
}

}  // namespace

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
    last_[key] = count_++;
}

std::vector<LevelRecord> StartMarks::inOrder() const {
    std::vector<std::pair<uint64_t, uint32_t>> order;
    order.reserve(last_.size());
    for (const auto& [key, number] : last_) {
        order.emplace_back(number, key);
    }
    std::sort(order.begin(), order.end());
    std::vector<LevelRecord> marks;
    marks.reserve(order.size());
    for (const auto& [number, key] : order) {
        LevelRecord mark;
        mark.kind = LevelRecord::Kind::StartMarker;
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
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            const uint8_t* from =
                &image.pixels[(static_cast<size_t>(y / scale) * image.width + x / scale) * 3];
            std::copy(from, from + 3, &out.pixels[(static_cast<size_t>(y) * out.width + x) * 3]);
        }
    }
    return out;
}

SheetSize contactSheetSize(size_t count, int width, int height) {
    const size_t columns = std::min(count, kSheetColumns);
    const size_t rows = (count + kSheetColumns - 1) / kSheetColumns;
    return SheetSize{
        static_cast<int>(columns) * (width + kSheetMargin) + kSheetMargin,
        static_cast<int>(rows) * (height + kLabelGap + kLabelHeight + kSheetMargin) + kSheetMargin,
    };
}

RgbImage contactSheet(const std::vector<NamedPicture>& pictures) {
    RgbImage sheet;
    if (pictures.empty()) {
        return sheet;
    }
    const int width = pictures.front().picture.width;
    const int height = pictures.front().picture.height;
    const SheetSize size = contactSheetSize(pictures.size(), width, height);
    sheet.width = size.width;
    sheet.height = size.height;
    sheet.pixels.resize(static_cast<size_t>(sheet.width) * sheet.height * 3);
    for (int y = 0; y < sheet.height; ++y) {
        for (int x = 0; x < sheet.width; ++x) {
            put(sheet, x, y, kSheetGround);
        }
    }
    for (size_t i = 0; i < pictures.size(); ++i) {
        const int left =
            kSheetMargin + static_cast<int>(i % kSheetColumns) * (width + kSheetMargin);
        const int top = kSheetMargin + static_cast<int>(i / kSheetColumns) *
                                           (height + kLabelGap + kLabelHeight + kSheetMargin);
        const RgbImage& picture = pictures[i].picture;
        for (int y = 0; y < std::min(height, picture.height); ++y) {
            for (int x = 0; x < std::min(width, picture.width); ++x) {
                const uint8_t* from =
                    &picture.pixels[(static_cast<size_t>(y) * picture.width + x) * 3];
                put(sheet, left + x, top + y, Rgb{from[0], from[1], from[2]});
            }
        }
        std::string label = utf8ToCp437(pictures[i].name);
        label.resize(std::min(label.size(), static_cast<size_t>(width / kGlyphWidth)));
        drawText(sheet, left, top + height + kLabelGap, label, kLabelColor);
    }
    return sheet;
}

}  // namespace qx
