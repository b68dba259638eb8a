#include "editor/level_info.h"

#include <algorithm>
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

}  // namespace

LevelInfo levelInfo(std::span<const LevelRecord> records) {
    LevelInfo info;
    // For every pixel of the playfield, the brick drawn there last (its number from 1).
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
                ++info.bricks;
                for (int y = 0; y < kBrickSize; ++y) {
                    for (int x = 0; x < kBrickSize; ++x) {
                        if ((*masks[code])[y * kBrickSize + x]) {
                            owner[(record.y + y) * kScreenWidth + record.x + x] = info.bricks;
                        }
                    }
                }
                break;
            }
        }
    }
    std::vector<bool> shows(static_cast<size_t>(info.bricks) + 1, false);
    for (int brick : owner) {
        shows[static_cast<size_t>(brick)] = true;
    }
    info.hiddenBricks = static_cast<int>(std::count(shows.begin() + 1, shows.end(), false));
    return info;
}

}  // namespace qx
