#pragma once

#include <cstddef>
#include <memory>
#include <optional>

#include "chooser/chooser_entries.h"
#include "chooser/chooser_level_reading.h"

namespace qx {

// What one step of a LevelScan changed.
struct ScanStep {
    // An entry of the list got what its file holds, or a level was found.
    bool changed = false;
    // Where a level found among the candidates was put in the list: the entries from there
    // on moved one place down.
    std::optional<size_t> added;
};

// Reads the levels of a chooser's folder after its list is shown, a piece at a time
// between keys: first the unread levels on the screen, then the candidates (is the first
// line "#1"?), then the rest of the levels in list order.
class LevelScan {
  public:
    explicit LevelScan(ChooserFolder& folder) : folder_(folder) {}

    bool done() const {
        return !reading_ && next_ >= folder_.entries.size() &&
               folder_.candidatesLookedInto >= folder_.candidates.size();
    }

    // Reads one piece, or looks into one candidate.
    ScanStep step(size_t firstShown, size_t shownCount);

    // Reads the entry's level whole, now (it is about to be opened).
    void finish(size_t index);

  private:
    bool unreadLevel(size_t index) const;
    ScanStep lookIntoCandidate();
    void start(size_t index);

    ChooserFolder& folder_;
    size_t next_ = 0;  // every level before it is read or being read
    size_t readingIndex_ = 0;
    std::unique_ptr<ChooserLevelReading> reading_;
};

}  // namespace qx
