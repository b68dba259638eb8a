/*
 * Lays named pictures out in rows and streams them as one PNG, composing a single line of pixels
 * at a time. A writer is opened with the exact number of pictures, given each of them through add,
 * and then finished; the sheet's size is fixed at open, so too many or too few are refused.
 * Pictures wait in row_ until a row is complete, then go line by line through line_ into the
 * encoder, whose bytes flush passes to the save or gathers for standard output.
 */
#include "programs/qxlevel/contact_sheet.h"

#include <algorithm>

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

// The distance from the top of one row of pictures to the top of the next: 200 + 4 + 16 + 8 = 228
// for pictures 200 high.
int rowPitch(int height) {
    return height + kLabelGap + kLabelHeight + kSheetMargin;
}

void fill(uint8_t* to, int pixels, Rgb color) {
    for (int i = 0; i < pixels; ++i, to += 3) {
        to[0] = color.r;
        to[1] = color.g;
        to[2] = color.b;
    }
}

// Line `row` (0 to 15) of a label of cp437 text, drawn into a line of pixels from `to`,
// at most `room` pixels wide.
void drawLabelLine(uint8_t* to, const std::string& cp437, int row, int room) {
    for (size_t i = 0; i < cp437.size(); ++i) {
        const uint16_t bits = textGlyphRow(static_cast<uint8_t>(cp437[i]), row);
        for (int column = 0; column < kGlyphWidth; ++column) {
            const int x = static_cast<int>(i) * kGlyphWidth + column;
            // Bit 8 is the leftmost of the nine pixels. Only set bits are painted, so the ground
            // shows between the strokes, and the test against room keeps a label out of the next
            // column.
            if ((bits & (0x100 >> column)) && x < room) {
                fill(to + static_cast<size_t>(x) * 3, 1, kLabelColor);
            }
        }
    }
}

}  // namespace

// Five pictures of 320 by 200 take 4 columns and (5 + 3) / 4 = 2 rows: 4 * 328 + 8 = 1320 wide and
// 2 * 228 + 8 = 464 high. Fewer than four pictures make a narrower sheet.
SheetSize contactSheetSize(size_t count, int width, int height) {
    const size_t columns = std::min(count, kSheetColumns);
    const size_t rows = (count + kSheetColumns - 1) / kSheetColumns;
    return SheetSize{
        static_cast<int>(columns) * (width + kSheetMargin) + kSheetMargin,
        static_cast<int>(rows) * rowPitch(height) + kSheetMargin,
    };
}

// The tighter of the two limits decides. At 320 by 200 the side allows 16376 / 228 = 71 rows and
// the pixels 425, giving 284 pictures; at 2560 by 1600 the side allows 10 rows but the pixels only
// 7, giving 28.
size_t picturesPerSheet(int width, int height) {
    const int64_t sheetWidth =
        static_cast<int64_t>(kSheetColumns) * (width + kSheetMargin) + kSheetMargin;
    const int64_t byHeight = (kLargestSheetSide - kSheetMargin) / rowPitch(height);
    const int64_t byPixels = (kLargestSheetPixels / sheetWidth - kSheetMargin) / rowPitch(height);
    const int64_t rows = std::max<int64_t>(1, std::min(byHeight, byPixels));
    return static_cast<size_t>(rows) * kSheetColumns;
}

bool ContactSheetWriter::open(const std::optional<std::filesystem::path>& path, size_t count,
                              int width, int height, std::string& error) {
    count_ = count;
    added_ = 0;
    width_ = width;
    height_ = height;
    size_ = contactSheetSize(count, width, height);
    row_.clear();
    line_.assign(static_cast<size_t>(size_.width) * 3, 0);
    standardOutput_.clear();
    save_.reset();
    // Without a path save_ stays null, which flush and finish take to mean standard output.
    if (path) {
        save_ = std::make_unique<os::Save>();
        if (os::FileFailure failure = save_->begin(*path)) {
            error = failure.reason;
            save_.reset();
            return false;
        }
    }
    return png_.open(size_.width, size_.height, error);
}

bool ContactSheetWriter::flush(std::string& error) {
    const std::string bytes = png_.takeBytes();
    if (!save_) {
        standardOutput_ += bytes;
        return true;
    }
    if (os::FileFailure failure = save_->write(bytes)) {
        error = failure.reason;
        return false;
    }
    return true;
}

bool ContactSheetWriter::add(NamedPicture picture, std::string& error) {
    if (added_ == count_) {
        error = "more pictures than the sheet has room for";
        return false;
    }
    ++added_;
    // Converted before it is cut, so that one byte is one glyph and the cut cannot split a UTF-8
    // character. A picture 320 wide has room for 35 glyphs.
    std::string label = utf8ToCp437(picture.name);
    label.resize(std::min(label.size(), static_cast<size_t>(width_ / kGlyphWidth)));
    picture.name = std::move(label);
    row_.push_back(std::move(picture));
    // The last row may be short, so the final picture also sends it out.
    if (row_.size() == kSheetColumns || added_ == count_) {
        return writeRowOfPictures(error);
    }
    return true;
}

// The lines of one row of pictures: the margin above, the pictures, the gap, the labels
// and the space below, which is the margin above the next row.
bool ContactSheetWriter::writeRowOfPictures(std::string& error) {
    // added_ already counts this row's pictures, so it is at most 4 only for the first row. That
    // row alone has a top margin: 236 lines and then 228 make the 464 of a two-row sheet.
    const bool firstRow = added_ <= kSheetColumns;
    const int topMargin = firstRow ? kSheetMargin : 0;
    const int lines = topMargin + rowPitch(height_);
    for (int line = 0; line < lines; ++line) {
        // Painting the whole line first leaves ground in the margins, the gaps and the places a
        // short row does not fill.
        fill(line_.data(), size_.width, kSheetGround);
        const int y = line - topMargin;
        for (size_t column = 0; column < row_.size(); ++column) {
            const NamedPicture& picture = row_[column];
            uint8_t* left = &line_[static_cast<size_t>(kSheetMargin + static_cast<int>(column) *
                                                                          (width_ + kSheetMargin)) *
                                   3];
            if (y >= 0 && y < height_) {
                // The copy below trusts width_ and height_, so a picture of another size, such as
                // an empty one, must not reach it.
                if (picture.picture.width == width_ && picture.picture.height == height_) {
                    const uint8_t* from =
                        &picture.picture.pixels[static_cast<size_t>(y) * width_ * 3];
                    std::copy(from, from + static_cast<size_t>(width_) * 3, left);
                }
            } else if (y >= height_ + kLabelGap && y < height_ + kLabelGap + kLabelHeight) {
                drawLabelLine(left, picture.name, y - height_ - kLabelGap, width_);
            }
        }
        if (!png_.writeRow(line_.data(), error)) {
            return false;
        }
    }
    row_.clear();
    return flush(error);
}

bool ContactSheetWriter::finish(std::string& error) {
    if (added_ != count_) {
        error = "the sheet is missing pictures";
        return false;
    }
    // The encoder is finished before the flush so that its last bytes reach the save or the
    // gathered output before either is completed below.
    if (!png_.finish(error) || !flush(error)) {
        return false;
    }
    const os::FileFailure failure =
        save_ ? save_->finish() : os::writeStandardOutput(standardOutput_);
    if (failure) {
        error = failure.reason;
        return false;
    }
    return true;
}

}  // namespace qx
