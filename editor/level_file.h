#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dos/text_file.h"
#include "editor/brick_kind.h"

namespace qx {

class Machine;
class LevelReader;

// The length and a hash of the bytes of a level file, so that two readings of it can be
// told apart without keeping either.
struct LevelBytes {
    int64_t length = 0;
    uint64_t hash = 0xCBF29CE484222325;  // 64-bit FNV-1a

    void add(std::span<const uint8_t> bytes);
    friend bool operator==(const LevelBytes&, const LevelBytes&) = default;
};

// The level file the editor writes: one item a line, appended as the user acts. Each record
// (a brick kind, a brick's X and Y, a start position's head, or its X, Y and direction)
// reaches the file in one write as soon as it is written, so a run that ends in any way
// keeps every record written before, and never half of one.
//
// A level being continued is first replayed: from startReplay until append, the lines the
// editor's actions write reach no file; append then opens the existing file after its last
// byte. What the replay wrote is counted in replayedBytes(), and kept whole in replayed()
// only when asked for by keepReplayedLines(), as it is as long as the level.
class LevelFile {
  public:
    explicit LevelFile(Machine& machine);

    // Creates the file new in the current directory. A file of that name that appeared
    // since the start-up check is never truncated: that ends the program with run-time
    // error 80, as does a name DOS could not create with its DOS error.
    void create(std::string_view name);

    // Lines written from now on are counted in replayedBytes(), not written to any file.
    void startReplay();
    bool replaying() const { return replaying_; }
    // The lines of later replays are kept in replayed() too.
    void keepReplayedLines() { keepReplayed_ = true; }
    const std::string& replayed() const { return replayed_; }
    const LevelBytes& replayedBytes() const { return replayedBytes_; }

    // Opens the existing level file for appending and ends the replay. Gives the file's
    // length at that moment (a run-time error when it cannot be written).
    int64_t append(std::string_view name);

    // "#" and the kind's code: "#0", "#1" to "#7", "#11" to "#17", "#21" to "#27".
    void writeBrickCode(BrickKind kind);

    // The head of a start position, "$1" or "$2", for player 1 or 2.
    void writeStartMarkerHead(int player);

    // A brick's top-left pixel: X, then Y.
    void writeBrickPosition(int16_t x, int16_t y);

    // The rest of a start position: X, Y and the direction letter n, s, e or w.
    void writeStartPosition(int16_t x, int16_t y, uint8_t direction);

    // Cuts an appended file back to the length it had before this run, then closes it.
    void cutBackAndClose(int64_t length);

    void close();

  private:
    void writeLine(std::string_view text);
    // Hands the record just written to the operating system in one write.
    void endRecord();

    TextFile file_;
    bool replaying_ = false;
    bool keepReplayed_ = false;
    std::string replayed_;
    LevelBytes replayedBytes_;
};

// Deletes an abandoned level file. Whether the file could be deleted is not reported: the
// user left without saving and there is nothing further to do about it.
void deleteLevelFile(Machine& machine, std::string_view name);

// Reads an existing level file into reader, piece by piece, until its end or until the
// reader has stopped, and finishes the reading; gives what was read. Memory does not grow
// with the file. A file that cannot be read ends the program with the run-time error.
LevelBytes readLevelFile(Machine& machine, std::string_view name, LevelReader& reader);

}  // namespace qx
