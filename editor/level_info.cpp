/*
 * Summarises a level's records: bricks by kind, bricks wholly covered by later ones, and start
 * positions with the line that replaced each. Records must come in file order, because a brick
 * takes its kind from the code before it and later bricks cover earlier ones. Each counted brick
 * writes its number over the pixels its mask draws, and the result derives the hidden bricks from
 * the numbers left.
 */
#include "editor/level_info.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "editor/editor_state.h"
#include "graphics/pcx.h"
#include "graphics/pictures.h"

namespace qx {
namespace {

// Which of a brick picture's 10x10 pixels it draws (colour 255 is transparent).
using BrickMask = std::array<bool, kBrickSize * kBrickSize>;

BrickMask maskOf(Picture picture) {
    std::array<uint8_t, kFrameBufferSize> scratch;
    // Pixels the picture leaves untouched must read as transparent, or they would enter the mask.
    scratch.fill(kTransparentColor);
    drawPcxImage(0, 0, pictureData(picture), scratch);
    BrickMask mask{};
    for (int y = 0; y < kBrickSize; ++y) {
        for (int x = 0; x < kBrickSize; ++x) {
            mask[y * kBrickSize + x] = scratch[y * kScreenWidth + x] != kTransparentColor;
        }
    }
    return mask;
}

// Calls visit with the frame-buffer offset of every pixel a brick at (x, y) draws.
template <typename Visit>
void forEachPixel(const BrickMask& mask, int x, int y, Visit visit) {
    // Nothing is clipped here, so the caller must pass a place where the drawn pixels fit in the
    // frame buffer.
    for (int row = 0; row < kBrickSize; ++row) {
        for (int column = 0; column < kBrickSize; ++column) {
            if (mask[row * kBrickSize + column]) {
                visit(static_cast<size_t>((y + row) * kScreenWidth + x + column));
            }
        }
    }
}

// The mask of the brick kind with this code; all of them are made once, on first use
// (from any thread).
const BrickMask& maskOfKind(BrickKind kind) {
    static const std::array<BrickMask, 28> masks = [] {
        // The array is indexed by code, so the codes of no kind, such as 8 or 20, keep an empty
        // mask.
        std::array<BrickMask, 28> all{};
        all[0] = maskOf(BrickKind::black().picture());
        for (int set = 0; set < 3; ++set) {
            for (int color = 1; color <= kBrickColorCount; ++color) {
                const BrickKind kind = BrickKind::of(static_cast<BrickSet>(set), color);
                all[static_cast<size_t>(kind.code())] = maskOf(kind.picture());
            }
        }
        return all;
    }();
    return masks[static_cast<size_t>(kind.code())];
}

}  // namespace

// The array starts zeroed, and 0 means that no brick has drawn the pixel.
LevelInfoCounter::LevelInfoCounter() : owner_(std::make_unique<int64_t[]>(kFrameBufferSize)) {}

LevelInfoCounter::~LevelInfoCounter() = default;

void LevelInfoCounter::add(const LevelRecord& record) {
    switch (record.kind) {
        case LevelRecord::Kind::BrickCode:
            kind_ = record.brickKind;
            break;
        case LevelRecord::Kind::StartMarker: {
            // Bricks after a start position are not counted until another brick code comes.
            kind_.reset();
            const bool complete = record.isCompleteStartMarker();
            int64_t& count =
                complete ? info_.startPositionCount : info_.unfinishedStartPositionCount;
            std::vector<LevelRecord>& listed =
                complete ? info_.startPositions : info_.unfinishedStartPositions;
            std::optional<size_t>* last = nullptr;
            if (complete) {
                last = &lastListed_[record.player == 2 ? 1 : 0];
                if (*last) {
                    info_.startPositionReplacedBy[**last] = record.line;
                }
                // Cleared even when this position is past the listing limit: the 1001st still
                // marks the listed one it replaces, and the 1002nd then cannot overwrite that
                // line.
                last->reset();
            }
            if (++count <= static_cast<int64_t>(kListedStartPositions)) {
                listed.push_back(record);
                if (last) {
                    *last = listed.size() - 1;
                    // Keeps this list parallel to startPositions.
                    info_.startPositionReplacedBy.push_back(0);
                }
            }
            break;
        }
        case LevelRecord::Kind::Brick: {
            if (!kind_ || !record.isBrickOnScreen())
                break;  // not a brick the editor could have placed
            const auto code = static_cast<size_t>(kind_->code());
            ++info_.bricksByCode[code];
            const int64_t number = ++info_.bricks;
            forEachPixel(maskOfKind(*kind_), record.x, record.y, [&](size_t pixel) {
                // A pixel is noted only at its first drawing, so drawn_ never outgrows the screen,
                // however many bricks there are.
                if (owner_[pixel] == 0) {
                    drawn_.push_back(static_cast<uint32_t>(pixel));
                }
                owner_[pixel] = number;
            });
            break;
        }
    }
}

LevelInfo LevelInfoCounter::result() const {
    // A brick shows when some pixel is still its own: every other brick is hidden.
    std::vector<int64_t> showing;
    showing.reserve(drawn_.size());
    for (const uint32_t pixel : drawn_) {
        showing.push_back(owner_[pixel]);
    }
    // Sorting brings equal numbers together for unique: with three bricks and owners 3, 1, 3, two
    // distinct numbers remain, so one brick is hidden.
    std::sort(showing.begin(), showing.end());
    const auto shown = std::unique(showing.begin(), showing.end()) - showing.begin();
    LevelInfo info = info_;
    info.hiddenBricks = info.bricks - static_cast<int64_t>(shown);
    return info;
}

LevelInfo levelInfo(std::span<const LevelRecord> records) {
    LevelInfoCounter counter;
    for (const LevelRecord& record : records) {
        counter.add(record);
    }
    return counter.result();
}

}  // namespace qx
