#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dos/text_file.h"
#include "editor/brick_kind.h"

namespace qx {

class Machine;

// The level file the editor writes: one item a line, appended as the user acts. Each record
// (a brick kind, a brick's X and Y, a start position's head, or its X, Y and direction)
// reaches the file in one write as soon as it is written, so a run that ends in any way
// keeps every record written before, and never half of one.
//
// A level being continued is first replayed: from startReplay until append, the lines the
// editor's actions write are kept in replayed() instead, and compared with nothing; append
// then opens the existing file after its last byte. Undo replays the file's records the
// same way between startReplay and endReplay, with the file left open as it is.
//
// The file keeps where each of its records begins, so that undo can cut it back to exactly
// its bytes before the last one; a record taken back can be written again until a new one
// is written.
class LevelFile {
  public:
    explicit LevelFile(Machine& machine);

    // Creates the file new in the current directory. A file of that name that appeared
    // since the start-up check is never truncated: that ends the program with run-time
    // error 80, as does a name DOS could not create with its DOS error.
    void create(std::string_view name);

    // Lines written from now on are kept in replayed(), not written to any file.
    void startReplay();
    bool replaying() const { return replaying_; }
    const std::string& replayed() const { return replayed_; }

    // Ends a replay without opening anything: lines go to the file again.
    void endReplay() { replaying_ = false; }

    // Opens the existing level file for appending and ends the replay. Gives the file's
    // length at that moment (a run-time error when it cannot be written). bytes are the
    // file's bytes as read (empty: those the replay wrote). Its records are the replay's
    // when the replay wrote exactly the file's bytes; otherwise the old bytes count as one
    // record, which undo does not take back.
    int64_t append(std::string_view name, std::string_view bytes = {});

    // The bytes the file holds, as this run wrote or found them.
    const std::string& text() const { return text_; }

    // Whether there is a record after the file's first line, which the editor writes
    // itself and never takes back.
    bool canTakeBack() const { return recordStarts_.size() > 1; }
    // Cuts the file back to exactly its bytes before its last record, on the disk before it
    // returns; the record is kept for writeAgain.
    void takeBackLastRecord();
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

    void close();

  private:
    // Writes one record (its lines with their line ends) and hands it to the operating
    // system in one write; a new record ends what writeAgain could write.
    void writeRecord(const std::string& record, bool isNew = true);
    // Cuts the file and what it is known to hold back to its first length bytes, which
    // end a record (or are all of the file).
    void cutBackTo(size_t length);

    TextFile file_;
    bool replaying_ = false;
    std::string replayed_;
    std::vector<size_t> replayedStarts_;
    std::string text_;
    std::vector<size_t> recordStarts_;
    // An appended file's bytes and length when it was opened.
    std::string original_;
    int64_t originalLength_ = 0;
    bool originalKnown_ = true;
    // Records taken back, the last taken back at the end.
    std::vector<std::string> takenBack_;
};

// Deletes an abandoned level file. Whether the file could be deleted is not reported: the
// user left without saving and there is nothing further to do about it.
void deleteLevelFile(Machine& machine, std::string_view name);

// The bytes of an existing level file, at most kMaxLevelFileSize + 1 of them (so that a
// longer file shows as too long). A file that cannot be read ends the program with the
// run-time error.
std::vector<uint8_t> readLevelFileBytes(Machine& machine, std::string_view name);

}  // namespace qx
