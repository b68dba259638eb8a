#include "editor/level_info.h"

#include <optional>

#include "editor/editor_state.h"
#include "graphics/pcx.h"
#include "graphics/pictures.h"

namespace qx {
namespace {

constexpr int kBrickSize = 10;

// Which of a brick picture's 10x10 pixels it draws (colour 255 is transparent).
using BrickMask = std::array<bool, kBrickSize * kBrickSize>;

BrickMask maskOf(Picture picture) {
    std::array<uint8_t, kFrameBufferSize> scratch;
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
    for (int row = 0; row < kBrickSize; ++row) {
        for (int column = 0; column < kBrickSize; ++column) {
            if (mask[row * kBrickSize + column]) {
                visit(static_cast<size_t>((y + row) * kScreenWidth + x + column));
            }
        }
    }
}

}  // namespace

LevelInfo levelInfo(std::span<const LevelRecord> records) {
    struct Placed {
        int x;
        int y;
        size_t code;
    };
    LevelInfo info;
    std::vector<Placed> placed;
    // For every pixel of the screen, the brick drawn there last (its number from 1).
    std::vector<int> owner(kFrameBufferSize, 0);
    std::array<std::optional<BrickMask>, 28> masks;
    std::optional<BrickKind> kind;
    for (const LevelRecord& record : records) {
        switch (record.kind) {
            case LevelRecord::Kind::BrickCode:
                kind = record.brickKind;
                break;
            case LevelRecord::Kind::StartMarker:
                kind.reset();
                (record.isCompleteStartMarker() ? info.startPositions
                                                : info.unfinishedStartPositions)
                    .push_back(record);
                break;
            case LevelRecord::Kind::Brick: {
                if (!kind || record.x < 0 || record.y < 0 || record.x + kBrickSize > kScreenWidth ||
                    record.y + kBrickSize > kScreenHeight) {
                    break;  // not a brick the editor could have placed
                }
                const auto code = static_cast<size_t>(kind->code());
                if (!masks[code]) {
                    masks[code] = maskOf(kind->picture());
                }
                ++info.bricksByCode[code];
                placed.push_back({record.x, record.y, code});
                forEachPixel(*masks[code], record.x, record.y,
                             [&](size_t pixel) { owner[pixel] = static_cast<int>(placed.size()); });
                break;
            }
        }
    }
    info.bricks = static_cast<int>(placed.size());
    for (size_t i = 0; i < placed.size(); ++i) {
        bool shows = false;
        forEachPixel(*masks[placed[i].code], placed[i].x, placed[i].y, [&](size_t pixel) {
            shows = shows || owner[pixel] == static_cast<int>(i + 1);
        });
        info.hiddenBricks += shows ? 0 : 1;
    }
    return info;
}

}  // namespace qx
