#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "dos/os/os_files.h"
#include "editor/level_reader.h"

namespace qx {

struct ChooserEntry;

// One level file of a chooser's list read a piece at a time, so that reading a long one
// never keeps the keys waiting: what the chooser shows of it (bricks, start positions, the
// first problem).
class ChooserLevelReading {
  public:
    // Opens the file; a file that cannot be opened is done at once, unreadable.
    explicit ChooserLevelReading(const std::filesystem::path& path);
    ~ChooserLevelReading();
    ChooserLevelReading(const ChooserLevelReading&) = delete;
    ChooserLevelReading& operator=(const ChooserLevelReading&) = delete;

    // Reads the next piece of the file. True once the whole file is read (or reading it
    // further changes nothing).
    bool step();
    bool done() const { return done_; }

    // What was read, into the entry; marks it read. Only once done.
    void fillIn(ChooserEntry& entry) const;

  private:
    void count(const LevelRecord& record);
    void finish();

    os::File file_;
    bool done_ = false;
    bool readable_ = true;
    int64_t offset_ = 0;
    int64_t bricks_ = 0;
    bool player1Start_ = false;
    bool player2Start_ = false;
    bool brickKindChosen_ = false;
    std::unique_ptr<LevelReader> reader_;
};

}  // namespace qx
