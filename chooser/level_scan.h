#pragma once

#include <cstddef>
#include <memory>

#include "chooser/chooser_entries.h"
#include "chooser/chooser_level_reading.h"

namespace qx {

// Reads the levels of a chooser's folder after its list is shown, a piece at a time
// between keys: first the unread levels on the screen, then the rest in list order.
class LevelScan {
  public:
    explicit LevelScan(ChooserFolder& folder) : folder_(folder) {}

    bool done() const { return !reading_ && next_ >= folder_.entries.size(); }

    // Reads one piece; true when an entry of the list got what its file holds.
    bool step(size_t firstShown, size_t shownCount);

    // Reads the entry's level whole, now (it is about to be opened).
    void finish(size_t index);

  private:
    bool unreadLevel(size_t index) const;
    void start(size_t index);

    ChooserFolder& folder_;
    size_t next_ = 0;  // every level before it is read or being read
    size_t readingIndex_ = 0;
    std::unique_ptr<ChooserLevelReading> reading_;
};

}  // namespace qx
