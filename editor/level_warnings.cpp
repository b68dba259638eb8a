/*
 * Turns a level's records into warnings in two stages. add() takes the records in file order,
 * marks the pixels that bricks cover and warns at once of an unfinished start position or a second
 * brick on a cell. result() weighs the start positions still in force against the finished pixel
 * map, because a later brick or start position can change that verdict. Both list through warn(),
 * which keeps the list bounded.
 */
#include "editor/level_warnings.h"

#include <algorithm>
#include <string>

#include "editor/editor_state.h"

namespace qx {
namespace {

constexpr int kScreenColumns = kScreenWidth;
constexpr int kScreenRows = kScreenHeight;
// The row stride of cellLine_: it has to stay the 29 that kGridCells is made from.
constexpr int kGridColumns = 29;

std::string place(int x, int y) {
    return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

std::string player(const LevelRecord& start) {
    return "player " + std::to_string(int{start.player});
}

// The pixel one step from (x, y) in the direction n (up), s, e or w.
std::array<int, 2> inFront(int x, int y, uint8_t direction) {
    switch (direction) {
        case 'n':
            return {x, y - 1};
        case 's':
            return {x, y + 1};
        case 'e':
            return {x + 1, y};
        default:
            return {x - 1, y};
    }
}

}  // namespace

void LevelWarnings::warn(int64_t line, std::string message) {
    if (warnings_.size() > kMaxLevelWarnings) {
        return;
    }
    // The 101st warning becomes the closing line; the size is then 101, so the test above drops
    // whatever follows.
    if (warnings_.size() == kMaxLevelWarnings) {
        message =
            "more than " + std::to_string(kMaxLevelWarnings) + " warnings: the rest are not listed";
    }
    warnings_.push_back({line, std::move(message), LevelProblem::Kind::Warning});
}

// The bounds are tested before the index, since inFront() can step off the screen: (0, 5) facing w
// gives (-1, 5), which counts as uncovered.
bool LevelWarnings::covered(int x, int y) const {
    return x >= 0 && y >= 0 && x < kScreenColumns && y < kScreenRows &&
           covered_[static_cast<size_t>(y * kScreenColumns + x)];
}

void LevelWarnings::add(const LevelRecord& record) {
    switch (record.kind) {
        case LevelRecord::Kind::BrickCode:
            kindChosen_ = true;
            break;
        case LevelRecord::Kind::StartMarker:
            // Bricks after a start position are passed over until a kind is chosen again: they
            // mark no pixels and take no cell.
            kindChosen_ = false;
            if (record.isCompleteStartMarker()) {
                inForce_[record.player == 2 ? 1 : 0] = record;
            } else if (!record.faulty) {
                warn(record.line, "start position of " + player(record) +
                                      " left unfinished: its head line $" +
                                      std::to_string(int{record.player}) +
                                      " has no place and direction after it");
            }
            break;
        case LevelRecord::Kind::Brick: {
            if (!kindChosen_) {
                break;
            }
            // Clipped to the screen, as a faulty brick may hang over its edge: from x = -3 the
            // columns start at 0.
            for (int y = std::max(0, int{record.y});
                 y < std::min(kScreenRows, record.y + kCellSize); ++y) {
                for (int x = std::max(0, int{record.x});
                     x < std::min(kScreenColumns, record.x + kCellSize); ++x) {
                    covered_[static_cast<size_t>(y * kScreenColumns + x)] = true;
                }
            }
            if (record.faulty) {
                break;
            }
            // Faulty bricks have left by now, so the index stays in range: row 16, column 28 gives
            // 16 * 29 + 28 = 492, the last of 493 cells.
            int64_t& earlier = cellLine_[static_cast<size_t>(
                (record.y - kPlayfieldTop) / kCellSize * kGridColumns +
                (record.x - kPlayfieldLeft) / kCellSize)];
            if (earlier != 0) {
                warn(record.line, "brick at " + place(record.x, record.y) +
                                      " placed again on the cell of the brick of line " +
                                      std::to_string(earlier) + ", which it hides");
            }
            earlier = record.line;
            break;
        }
    }
}

std::vector<LevelProblem> LevelWarnings::result() const {
    // The start position warnings go into a copy, so calling this twice does not list them twice.
    LevelWarnings all = *this;
    for (const std::optional<LevelRecord>& start : inForce_) {
        if (!start) {
            continue;
        }
        const std::string where =
            "start position " + place(start->x, start->y) + " of " + player(*start);
        if (covered(start->x, start->y)) {
            all.warn(start->line, where + " is inside a brick");
        } else {
            const auto [x, y] = inFront(start->x, start->y, start->direction);
            if (covered(x, y)) {
                all.warn(start->line, where + " faces a brick right in front of it (facing " +
                                          static_cast<char>(start->direction) + ")");
            }
        }
    }
    if (inForce_[0] && inForce_[1] && inForce_[0]->x == inForce_[1]->x &&
        inForce_[0]->y == inForce_[1]->y) {
        const LevelRecord& later =
            inForce_[0]->line > inForce_[1]->line ? *inForce_[0] : *inForce_[1];
        const LevelRecord& other = &later == &*inForce_[0] ? *inForce_[1] : *inForce_[0];
        all.warn(later.line, "both players start on one pixel " + place(later.x, later.y) + ": " +
                                 player(other) + "'s start position of line " +
                                 std::to_string(other.line) + " is there too");
    }
    // Stable, so that warnings of one line keep the order they were found in.
    std::stable_sort(all.warnings_.begin(), all.warnings_.end(),
                     [](const LevelProblem& a, const LevelProblem& b) { return a.line < b.line; });
    return all.warnings_;
}

}  // namespace qx
