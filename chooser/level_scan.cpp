/*
 * Fills in a chooser's list after it is shown, in small steps that the caller makes until done()
 * is true. A step goes on with the level in reading_ or, when there is none, picks the next piece
 * of work. Candidates are looked into only while nothing is being read and before next_ moves, so
 * a level put into the list cannot make readingIndex_ or next_ point at the wrong entry. finish
 * reads one level to its end at once.
 */
#include "chooser/level_scan.h"

#include <algorithm>
#include <string_view>

#include "dos/os/os_files.h"
#include "dos/os/os_read.h"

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

// A file that begins as every level file does, with the line "#1".
ScanStep LevelScan::lookIntoCandidate() {
    // Counted before it is opened, so a file that fails is passed over and not tried again.
    const std::filesystem::path name = folder_.candidates[folder_.candidatesLookedInto++];
    os::File file;
    if (os::openRegularFile(folder_.path / name, file))
        return {};
    // Four bytes are enough to see #1 with either line end; a file that starts with #12 is no
    // level.
    char start[4] = {};
    size_t got = 0;
    const bool read = os::readAt(file, 0, start, sizeof start, got) == 0;
    os::close(file, 0);
    const std::string_view first(start, got);
    if (!read || !(first == "#1" || first == "#1\r\n" || first.starts_with("#1\n")))
        return {};
    return {true, addFoundLevel(folder_, name)};
}

ScanStep LevelScan::step(size_t firstShown, size_t shownCount) {
    if (!reading_) {
        const size_t shownEnd = std::min(folder_.entries.size(), firstShown + shownCount);
        for (size_t i = firstShown; i < shownEnd && !reading_; ++i) {
            if (unreadLevel(i))
                start(i);
        }
        // Levels are found before the rest are read, so that the list is whole early.
        if (!reading_ && folder_.candidatesLookedInto < folder_.candidates.size())
            return lookIntoCandidate();
        while (!reading_ && next_ < folder_.entries.size()) {
            if (unreadLevel(next_))
                start(next_);
            ++next_;
        }
        if (!reading_)
            return {};
    }
    if (!reading_->step())
        return {};
    reading_->fillIn(folder_.entries[readingIndex_]);
    reading_.reset();
    return {true, std::nullopt};
}

void LevelScan::finish(size_t index) {
    if (index >= folder_.entries.size() ||
        folder_.entries[index].kind != ChooserEntry::Kind::Level || folder_.entries[index].read)
        return;
    if (!reading_ || readingIndex_ != index) {
        // Another level may be half read in reading_: this one gets a reading of its own, and that
        // one goes on at the next step.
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
