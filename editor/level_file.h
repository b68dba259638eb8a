#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dos/os/os_save.h"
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
// byte. Undo replays the file's records the same way between startReplay and endReplay,
// with the file left open as it is. What a replay wrote is counted in replayedBytes(), and
// kept whole in replayed() only when asked for by keepReplayedLines(), as it is as long as
// the level.
//
// Undo cuts the file back to exactly its bytes before its last record, which it finds by
// reading the end of the file: every record ends in a line that tells how many lines it
// has. Nothing that grows with the file is kept in memory: a record taken back can be
// written again until a new one is written. Before undo first cuts into the old bytes of
// a continued file, they are kept in a flushed copy beside it (os::KeptCopy), so that
// leaving with ESC gives them back by moving that copy into the file's place, which needs
// no room on the disk; when no copy can be kept (a full disk, the file-size limit), undo
// leaves the old records alone and says why.
class LevelFile {
  public:
    explicit LevelFile(Machine& machine);
    // A copy of old bytes still kept goes, unless a failure to put it back left it as the
    // one whole copy.
    ~LevelFile();

    // The exit code of a run that found its level file changed by another program, and so
    // left it as it was.
    static constexpr int kChangedExitCode = 65;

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

    // Ends a replay without opening anything: lines go to the file again.
    void endReplay() { replaying_ = false; }

    // Opens the existing level file for appending and ends the replay. Gives the file's
    // length at that moment (a run-time error when it cannot be written). found is what
    // the file held when it was read and checked. Its records are the replay's when the
    // replay wrote exactly the file's bytes (replayWroteIt); otherwise the old bytes count
    // as one record, which undo does not take back.
    int64_t append(std::string_view name, const LevelBytes& found, bool replayWroteIt = true);

    // Whether there is a record after the file's first line, which the editor writes
    // itself and never takes back.
    bool canTakeBack() const { return length_ > floor_; }
    // Cuts the file back to exactly its bytes before its last record, on the disk before it
    // returns; the record is kept for writeAgain. Gives the record taken back (its lines),
    // empty when none was.
    std::string takeBackLastRecord();
    // Whether a record taken back can be written again: none since the last new record.
    bool canWriteAgain() const { return !takenBack_.empty(); }
    // Writes the record last taken back again.
    void writeAgain();

    // "#" and the kind's code: "#0", "#1" to "#7", "#11" to "#17", "#21" to "#27".
    void writeBrickCode(BrickKind kind);

    // The head of a start position, "$1" or "$2", for player 1 or 2.
    void writeStartMarkerHead(int player);

    // A brick's top-left pixel: X, then Y.
    void writeBrickPosition(int16_t x, int16_t y);

    // The rest of a start position: X, Y and the direction letter n, s, e or w.
    void writeStartPosition(int16_t x, int16_t y, uint8_t direction);

    // Gives an appended file back exactly the bytes it had when append opened it (undo may
    // have cut into them), then closes it.
    void restoreAndClose();

    // Closes the file create made and deletes it.
    void deleteAndClose();

    void close();

    // Puts records still waiting on the disk once they have waited a second; called while
    // the editor waits for keys, so that every record lasts within about a second.
    void keepDurable() {
        if (!replaying_)
            file_.keepDurable();
    }

  private:
    // Writes one record (its lines with their line ends) and hands it to the operating
    // system in one write; a new record ends what writeAgain could write.
    void writeRecord(const std::string& record, bool isNew = true);
    // The file's last record, read from its end; empty when its end is no record.
    std::string lastRecord();

    // Nothing is cut back or deleted but what this run wrote and still finds: the file must
    // hold exactly what this run last left in it (its length and hash), else the program
    // ends, touching nothing. Gives the hash of its first cutAt bytes.
    LevelBytes checkAsLeft(int64_t cutAt);
    [[noreturn]] void stopChanged();

    Machine& machine_;
    std::string name_;
    TextFile file_;
    bool replaying_ = false;
    bool keepReplayed_ = false;
    std::string replayed_;
    LevelBytes replayedBytes_;
    // What the file holds as this run last left it.
    LevelBytes left_;
    // The file's length as this run wrote or found it, and the length undo keeps.
    int64_t length_ = 0;
    int64_t floor_ = 0;
    // How far undo cut into a continued file's old bytes: they are whole up to lowWater_,
    // and all kept in oldBytes_ once undo cut into them.
    int64_t lowWater_ = 0;
    int64_t oldLength_ = 0;
    os::KeptCopy oldBytes_;
    bool keepOldBytes_ = false;
    // Records taken back, the last taken back at the end.
    std::vector<std::string> takenBack_;
};

// Reads an existing level file into reader, piece by piece, until its end or until the
// reader has stopped, and finishes the reading; gives what was read. Memory does not grow
// with the file. A file that cannot be read ends the program with the run-time error.
LevelBytes readLevelFile(Machine& machine, std::string_view name, LevelReader& reader);

}  // namespace qx
