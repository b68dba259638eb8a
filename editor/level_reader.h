#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "editor/brick_kind.h"

namespace qx {

// Problems listed for one file at most. Reading stops at the next one, which is listed as a
// last line saying so.
inline constexpr size_t kMaxLevelProblems = 100;

// The bytes of one line that are looked at. Every line the editor writes has at most 3
// characters; a longer line is no line of a level file, whatever follows, so a file of any
// length, with lines of any length, is read with the same small memory.
inline constexpr size_t kLevelLineLookedAt = 64;

// A brick's size in pixels: its picture is 10 by 10.
inline constexpr int kBrickSize = 10;

// One record of a level file: a brick kind chosen, a brick placed, or a start position,
// with the number of its first line (from 1).
struct LevelRecord {
    enum class Kind : uint8_t { BrickCode, Brick, StartMarker };

    Kind kind = Kind::BrickCode;
    int64_t line = 0;
    // BrickCode: the kind chosen.
    BrickKind brickKind = BrickKind::black();
    // Brick: its top-left pixel. StartMarker: its pixel, once complete.
    int16_t x = 0;
    int16_t y = 0;
    // StartMarker: player 1 or 2, and the direction letter n, s, e or w; 0 while the
    // position was left unfinished (the head line alone).
    uint8_t player = 0;
    uint8_t direction = 0;

    // A record the editor never writes, which the game still reads: a brick off the grid or
    // outside the play field (its pixel still on the screen), or a start position whose
    // place or direction is wrong (then it counts as unfinished).
    bool faulty = false;

    bool isCompleteStartMarker() const { return kind == Kind::StartMarker && direction != 0; }
    // A brick wholly on the screen, as the editor places every brick: qxlevel info and the
    // chooser count these, whatever the file holds beside them.
    bool isBrickOnScreen() const {
        return kind == Kind::Brick && x >= 0 && y >= 0 && x + kBrickSize <= kScreenWidth &&
               y + kBrickSize <= kScreenHeight;
    }
};

struct LevelProblem {
    // How much a problem stops: a file that is no level at all is neither drawn nor
    // continued; a line the editor never writes stops continuing it; a brick kind chosen
    // without its set (a colour changed in a text editor) stops nothing; a warning is
    // what the editor allows but an author hardly ever means.
    enum class Kind : uint8_t { NoLevel, NotWritten, KindWithoutSet, Warning };

    int64_t line = 0;
    std::string message;
    Kind kind = Kind::NotWritten;
};

// Whether qxeditor --continue goes on with a file that has this problem.
inline bool stopsContinuing(const LevelProblem& problem) {
    return problem.kind == LevelProblem::Kind::NoLevel ||
           problem.kind == LevelProblem::Kind::NotWritten;
}

// The problems that stop a file from being continued, of those given.
std::vector<LevelProblem> problemsStoppingContinuing(const std::vector<LevelProblem>& problems);

// Whether the problems say the file is no level file at all.
bool isNoLevel(const std::vector<LevelProblem>& problems);

// Reads a level file as its bytes arrive, in pieces of any size, in memory that does not
// grow with the file. Each record goes to the sink once it is settled, in file order: a
// start position once its direction, or the next record, shows whether it was finished.
// The problems (everything that makes it a file the editor could not have written) are
// kept, at most kMaxLevelProblems and a last one that says the reading stopped there. A
// file the editor wrote has none; then replaying its records writes exactly its bytes
// again.
class LevelReader {
  public:
    using RecordSink = std::function<void(const LevelRecord&)>;

    explicit LevelReader(RecordSink sink = {});
    ~LevelReader();
    LevelReader(const LevelReader&) = delete;
    LevelReader& operator=(const LevelReader&) = delete;

    // The next bytes of the file. Ignored once stopped().
    void read(std::span<const uint8_t> bytes);
    // The file ends here.
    void finish();

    // Nothing later in the file can change what is known: too many problems, or not a
    // level file at all. The caller need not read further.
    bool stopped() const;
    // Lines ended by a line end, and the text after the last one, if any.
    int64_t lineCount() const;
    bool hasStartPosition() const;
    // In line order once finished.
    const std::vector<LevelProblem>& problems() const;
    // The problems of the level for the game, once finished: those of the reading and, for
    // a level file read to its end, a level without any complete start position, which the
    // editor does not let anyone keep, and the warnings of LevelWarnings, in line order.
    std::vector<LevelProblem> check() const;

  private:
    class Reader;
    std::unique_ptr<Reader> reader_;
};

// A whole level file read at once, with its records kept: for files in memory.
struct LevelReading {
    std::vector<LevelRecord> records;
    std::vector<LevelProblem> problems;
    int64_t lineCount = 0;
    // Read to its end as a level file: whether it holds a start position is known.
    bool readToTheEnd = false;

    bool hasStartPosition() const;
};

LevelReading readLevel(std::span<const uint8_t> bytes);

// The problems of a level for the game, as LevelReader::check tells them.
std::vector<LevelProblem> checkLevel(const LevelReading& reading);

}  // namespace qx
