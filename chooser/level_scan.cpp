#include "chooser/level_scan.h"

#include <algorithm>

namespace qx {

bool LevelScan::unreadLevel(size_t index) const {
    const ChooserEntry& entry = folder_.entries[index];
    return entry.kind == ChooserEntry::Kind::Level && !entry.read &&
           !(reading_ && readingIndex_ == index);
}

void LevelScan::start(size_t index) {
    readingIndex_ = index;
    reading_ = std::make_unique<ChooserLevelReading>(folder_.path / folder_.entries[index].name);
}

bool LevelScan::step(size_t firstShown, size_t shownCount) {
    if (!reading_) {
        const size_t shownEnd = std::min(folder_.entries.size(), firstShown + shownCount);
        for (size_t i = firstShown; i < shownEnd && !reading_; ++i) {
            if (unreadLevel(i))
                start(i);
        }
        while (!reading_ && next_ < folder_.entries.size()) {
            if (unreadLevel(next_))
                start(next_);
            ++next_;
        }
        if (!reading_)
            return false;
    }
    if (!reading_->step())
        return false;
    reading_->fillIn(folder_.entries[readingIndex_]);
    reading_.reset();
    return true;
}

void LevelScan::finish(size_t index) {
    if (index >= folder_.entries.size() ||
        folder_.entries[index].kind != ChooserEntry::Kind::Level || folder_.entries[index].read)
        return;
    if (!reading_ || readingIndex_ != index) {
        ChooserLevelReading reading(folder_.path / folder_.entries[index].name);
        while (!reading.step()) {
        }
        reading.fillIn(folder_.entries[index]);
        return;
    }
    while (!reading_->step()) {
    }
    reading_->fillIn(folder_.entries[index]);
    reading_.reset();
}

}  // namespace qx
