#include "chooser/chooser_level_reading.h"

#include <algorithm>
#include <array>
#include <span>

#include "chooser/chooser_entries.h"
#include "dos/os/os_read.h"
#include "dos/os/os_save.h"
#include "pc/adapter.h"

namespace qx {
namespace {

// One read of a level file: most levels are read whole in one, and a long one costs a few
// milliseconds a piece.
constexpr size_t kPieceSize = 64 * 1024;

}  // namespace

ChooserLevelReading::ChooserLevelReading(const std::filesystem::path& path) : path_(path) {
    if (os::openRegularFile(path, file_)) {
        readable_ = false;
        done_ = true;
        return;
    }
    reader_ = std::make_unique<LevelReader>([this](const LevelRecord& record) { count(record); });
}

ChooserLevelReading::~ChooserLevelReading() = default;

// Bricks as qxlevel info counts them: those placed with a brick kind chosen, on the screen.
void ChooserLevelReading::count(const LevelRecord& record) {
    switch (record.kind) {
        case LevelRecord::Kind::BrickCode:
            brickKindChosen_ = true;
            break;
        case LevelRecord::Kind::StartMarker:
            brickKindChosen_ = false;
            if (record.isCompleteStartMarker()) {
                player1Start_ = player1Start_ || record.player == 1;
                player2Start_ = player2Start_ || record.player == 2;
            }
            break;
        case LevelRecord::Kind::Brick:
            if (brickKindChosen_ && record.isBrickOnScreen())
                ++bricks_;
            break;
    }
}

bool ChooserLevelReading::step() {
    if (done_)
        return true;
    static thread_local std::array<uint8_t, kPieceSize> piece;
    size_t got = 0;
    if (os::readAt(file_, offset_, piece.data(), piece.size(), got) != 0) {
        readable_ = false;
        finish();
        return true;
    }
    offset_ += static_cast<int64_t>(got);
    if (got > 0)
        reader_->read(std::span<const uint8_t>(piece.data(), got));
    // A short read is the end of an ordinary file: no second read to learn so.
    if (got < piece.size() || reader_->stopped())
        finish();
    return done_;
}

void ChooserLevelReading::finish() {
    os::close(file_, 0);
    if (reader_)
        reader_->finish();
    done_ = true;
}

void ChooserLevelReading::fillIn(ChooserEntry& entry) const {
    entry.read = true;
    entry.readable = readable_;
    if (!readable_)
        return;
    entry.writable = !os::refusalToRewrite(path_);
    // Warnings of what an author may not mean are no damage: only what stops continuing.
    if (const std::vector<LevelProblem> stopping = problemsStoppingContinuing(reader_->problems());
        !stopping.empty()) {
        const LevelProblem& first = stopping.front();
        entry.problemLine = static_cast<int>(std::clamp<int64_t>(first.line, 1, INT32_MAX));
        entry.problem = first.message;
    }
    entry.bricks = static_cast<int>(std::min<int64_t>(bricks_, INT32_MAX));
    entry.player1Start = player1Start_;
    entry.player2Start = player2Start_;
}

}  // namespace qx
