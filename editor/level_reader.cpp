#include "editor/level_reader.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>
#include <string_view>

#include "editor/editor_state.h"
#include "editor/level_warnings.h"

namespace qx {
namespace {

// A line is shown in a message as at most this many characters.
constexpr size_t kShownLineLength = 16;

// Coordinates are kept up to this value; anything longer is far outside the playfield.
constexpr int32_t kLargestCoordinate = 99999;

// A line's text for a message: printable ASCII as it is, anything else as \xNN, cut short
// with "..." so that no line of a file can fill a terminal or reach it as control codes.
std::string shown(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // The limit counts bytes of the input, not characters put out: a text of exactly 16 is
        // shown whole, and the 17th turns into the dots.
        if (i == kShownLineLength) {
            out += "...";
            break;
        }
        // A plain char may be negative from 0x80 up, which would spoil the comparison and the
        // index below. Byte 0xE4 gives 14 and 4, so "\xE4".
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            constexpr std::string_view kHex = "0123456789ABCDEF";
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string quotedLine(std::string_view text) {
    return "\"" + shown(text) + "\"";
}

// False for an empty text, so a "#" with nothing after it is no brick code.
bool allDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool isDirectionLetter(std::string_view text) {
    return text == "n" || text == "s" || text == "e" || text == "w";
}

// The brick kind whose code is spelt exactly so ("0", "1" to "7", "11" to "17", "21" to
// "27"), or nothing.
std::optional<BrickKind> brickKindOfCode(std::string_view digits) {
    if (digits == "0") {
        return BrickKind::black();
    }
    // One digit means set A, so the set stays 0; with two digits the first is the set. "23" gives
    // set 2 and colour 3.
    int set = 0;
    if (digits.size() == 2) {
        set = digits[0] - '0';
        digits.remove_prefix(1);
        if (set == 0) {
            return std::nullopt;  // set A's codes have one digit
        }
    }
    // Refuses what is left over: "10" has colour 0, "30" has set 3, and "100" still has three
    // digits here.
    if (digits.size() != 1 || set < 0 || set > 2 || digits[0] < '1' ||
        digits[0] - '0' > kBrickColorCount) {
        return std::nullopt;
    }
    return BrickKind::of(static_cast<BrickSet>(set), digits[0] - '0');
}

// In the order of BrickSet's values, because setName uses the value as the index.
constexpr std::array<char, 3> kSetNames = {'A', 'B', 'C'};

char setName(BrickSet set) {
    return kSetNames[static_cast<size_t>(set)];
}

// One line of the file as the editor writes its kinds; Bad when it is none of them.
struct Line {
    // Word is kept apart from Bad because its meaning depends on the line's place: "n" is right
    // after a start position's Y and a problem elsewhere.
    enum class Type { BrickCode, Head, Coordinate, Word, Bad };
    Type type = Type::Bad;
    // A view of the caller's buffer, so a Line must not be used once that buffer is cleared.
    std::string_view text;
    // This field, player and value count only for the type they belong to; otherwise they keep
    // their defaults.
    BrickKind brickKind = BrickKind::black();
    uint8_t player = 0;
    int32_t value = 0;
    std::string problem;  // Bad: what is wrong
};

// cut: the line is longer than the text given, its first kLevelLineLookedAt bytes.
Line classify(std::string_view text, bool cut) {
    Line line;
    line.text = text;
    if (text.empty()) {
        line.problem = "empty line";
        return line;
    }
    const std::string_view rest = text.substr(1);
    if (text[0] == '#') {
        if (!allDigits(rest)) {
            line.problem = "not a line of a level file: " + quotedLine(text);
        } else if (std::optional<BrickKind> kind = brickKindOfCode(rest)) {
            line.type = Line::Type::BrickCode;
            line.brickKind = *kind;
        } else {
            line.problem = quotedLine(text) +
                           " is not the code of a brick kind (#0, #1 to #7, #11 to #17, "
                           "#21 to #27)";
        }
    } else if (text[0] == '$') {
        if (rest == "1" || rest == "2") {
            line.type = Line::Type::Head;
            line.player = static_cast<uint8_t>(rest[0] - '0');
        } else {
            line.problem = quotedLine(text) + " is not the head of a start position ($1 or $2)";
        }
    } else if (text[0] >= '0' && text[0] <= '9') {
        if (!allDigits(text)) {
            // A digit first but something else later, such as "12a".
            line.problem = "not a line of a level file: " + quotedLine(text);
        } else if (text.size() > 1 && text[0] == '0') {
            line.problem = quotedLine(text) +
                           " is not a number as the editor writes one (no "
                           "leading zeros)";
        } else {
            line.type = Line::Type::Coordinate;
            for (char c : text) {
                // Capped after each digit, so the product stays below a million and cannot
                // overflow however many digits come. "123456" reaches 12345, then 123456, and is
                // kept as 99999.
                line.value = std::min(line.value * 10 + (c - '0'), kLargestCoordinate);
            }
        }
    } else {
        line.type = Line::Type::Word;
    }
    // The start of a cut line could pass for a whole number or code, so it is refused here. A Word
    // is left to be judged by its place.
    if (cut && line.type != Line::Type::Word) {
        line.type = Line::Type::Bad;
        line.problem = "not a line of a level file: " + quotedLine(text);
    }
    return line;
}

// A first line that no level file could begin with: the file is some other file.
bool beginsNoLevel(const Line& first) {
    // A wrong but well-formed first line, such as "#3" or "$1", does not count: reading goes on
    // and Reader::line reports it.
    return first.type == Line::Type::Bad || first.type == Line::Type::Word;
}

// True once the first bytes of a first line begin no level file's first line, and are
// enough to be shown as the whole line would be: a line cut at kLevelLineLookedAt bytes, or
// more than a message shows of anything but a number (brick codes and heads are short).
bool firstBytesBeginNoLevel(std::string_view text, bool cut) {
    return cut || (text.size() > kShownLineLength && !(allDigits(text) && text[0] != '0'));
}

std::string notALevelFile(std::string_view firstLine) {
    return "not a level file: it begins with " + quotedLine(firstLine) +
           ", and every level file begins with #1";
}

// The bytes a text editor may put before the first line of a UTF-8 file.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The blanks a text editor may leave at the end of a line.
bool endsInBlank(std::string_view text) {
    return !text.empty() && (text.back() == ' ' || text.back() == '\t');
}

// The problems of the reading, one for a level without a complete start position (the
// editor may leave such a file behind, a write that failed, but never keeps one), and the
// warnings, in line order.
std::vector<LevelProblem> problemsForTheGame(std::vector<LevelProblem> problems,
                                             bool noStartPosition, int64_t lineCount,
                                             const std::vector<LevelProblem>& warnings) {
    if (noStartPosition) {
        problems.push_back({std::max<int64_t>(lineCount, 1),
                            "no start position: the editor keeps a level only once a start "
                            "position is set"});
    }
    problems.insert(problems.end(), warnings.begin(), warnings.end());
    std::stable_sort(problems.begin(), problems.end(),
                     [](const LevelProblem& a, const LevelProblem& b) { return a.line < b.line; });
    return problems;
}

}  // namespace

// The records and problems of a file, line by line, as a reader that knows what the
// editor writes after what.
class LevelReader::Reader {
  public:
    explicit Reader(RecordSink sink) : sink_(std::move(sink)) {}

    bool stopped() const { return stopped_; }
    int64_t lineCount() const { return number_; }
    bool hasStartPosition() const { return hasStartPosition_; }
    bool readToTheEnd() const { return finished_ && !stopped_; }
    const std::vector<LevelProblem>& problems() const { return problems_; }
    std::vector<LevelProblem> warnings() const { return warnings_.result(); }

    void read(std::span<const uint8_t> bytes) {
        for (const uint8_t byte : bytes) {
            if (stopped_) {
                return;
            }
            if (afterCr_) {
                afterCr_ = false;
                if (byte == '\n') {
                    endLine(LineEnd::CrLf);
                    continue;
                }
                endLine(LineEnd::CrAlone);
                if (stopped_) {
                    return;
                }
            }
            if (byte == '\r') {
                afterCr_ = true;
            } else if (byte == '\n') {
                endLine(LineEnd::LfAlone);
            } else if (text_.size() < kLevelLineLookedAt) {
                text_.push_back(static_cast<char>(byte));
            } else {
                cut_ = true;
            }
            // A file that plainly is no level is refused from its first bytes, however
            // long it is: nothing after them is read.
            if (number_ == 0 && firstBytesBeginNoLevel(text_, cut_)) {
                notALevel();
                return;
            }
        }
    }

    void finish() {
        if (finished_) {
            return;
        }
        if (!stopped_ && afterCr_) {
            afterCr_ = false;
            endLine(LineEnd::CrAlone);
        }
        if (!stopped_ && (!text_.empty() || cut_)) {
            ++number_;
            if (number_ == 1 && beginsNoLevel(classify(text_, cut_))) {
                notALevel();
            } else {
                problem(number_, "text after the last line end (CR LF): " + quotedLine(text_));
            }
        }
        if (!stopped_ && number_ == 0) {
            problem(1, "the file is empty: every level file begins with #1",
                    LevelProblem::Kind::NoLevel);
            stopped_ = true;
        }
        if (!stopped_) {
            cutShort(" at the end of the file");
            settleMarker();
        }
        for (LineEndCount& count : lineEnds_) {
            if (count.told && count.lines > 1) {
                problems_[count.problem].message +=
                    ", and so do " + std::to_string(count.lines - 1) + " later lines (the file " +
                    "was saved with " + count.name + " line ends)";
            }
        }
        finished_ = true;
        std::stable_sort(
            problems_.begin(), problems_.end(),
            [](const LevelProblem& a, const LevelProblem& b) { return a.line < b.line; });
    }

  private:
    // What the next coordinate or word would be. The three states after a head go with a filled
    // marker_.
    enum class State { Idle, AfterHead, BrickNeedsY, StartNeedsY, StartNeedsDirection };
    enum class LineEnd { CrLf, CrAlone, LfAlone };

    void endLine(LineEnd end) {
        ++number_;
        const bool byteOrderMark = number_ == 1 && !cut_ && text_.starts_with(kByteOrderMark);
        if (byteOrderMark) {
            text_.erase(0, kByteOrderMark.size());
        }
        // A blank a text editor left after a line is told once, and the line read without it.
        const bool trailingBlank =
            !cut_ && endsInBlank(text_) && text_.find_last_not_of(" \t") != std::string::npos;
        std::string_view text = text_;
        if (trailingBlank) {
            text = text.substr(0, text.find_last_not_of(" \t") + 1);
        }
        const Line parsed = classify(text, cut_);
        if (number_ == 1 && beginsNoLevel(parsed)) {
            notALevel(byteOrderMark);
            return;
        }
        if (byteOrderMark) {
            problem(1,
                    "the file begins with a UTF-8 byte-order mark (the bytes EF BB BF a text "
                    "editor puts first), which no level file holds: it begins with #1");
        }
        if (trailingBlank) {
            problem(number_, "trailing blank after " + quotedLine(text) +
                                 ": a line of a level file ends right after its text");
        }
        if (end != LineEnd::CrLf) {
            lineEnd(end);
        }
        line(parsed);
        text_.clear();
        cut_ = false;
    }

    // A line end other than CR LF is told at its first line; the count of the others is
    // added when the file ends, so a file saved with other line ends says so once.
    void lineEnd(LineEnd end) {
        LineEndCount& count = lineEnds_[end == LineEnd::CrAlone ? 0 : 1];
        if (count.lines++ == 0) {
            const size_t before = problems_.size();
            problem(number_, std::string("line ends with ") + count.name + " alone, not CR LF");
            count.told = !stopped_ && problems_.size() == before + 1;
            count.problem = before;
        }
    }

    void notALevel(bool byteOrderMark = false) {
        std::string message = notALevelFile(text_);
        if (byteOrderMark) {
            message += " after a UTF-8 byte-order mark (EF BB BF)";
        }
        problem(1, std::move(message), LevelProblem::Kind::NoLevel);
        stopped_ = true;
    }

    void problem(int64_t line, std::string message,
                 LevelProblem::Kind kind = LevelProblem::Kind::NotWritten) {
        if (stopped_) {
            return;
        }
        if (problems_.size() == kMaxLevelProblems) {
            problems_.push_back({line, "more than " + std::to_string(kMaxLevelProblems) +
                                           " problems: the rest of the file is not read"});
            stopped_ = true;
            return;
        }
        problems_.push_back({line, std::move(message), kind});
    }

    void emit(const LevelRecord& record) {
        if (record.isCompleteStartMarker()) {
            hasStartPosition_ = true;
        }
        warnings_.add(record);
        if (sink_) {
            sink_(record);
        }
    }

    void line(const Line& parsed) {
        const int64_t number = number_;
        // Reported, then read like any other line: a "#3" here still chooses its kind for the
        // bricks after it.
        if (number == 1 && parsed.text != "#1") {
            problem(1, "the first line is " + quotedLine(parsed.text) +
                           ", not \"#1\": every level file begins with #1");
        }
        switch (parsed.type) {
            case Line::Type::Bad:
                // Reported alone: the records around it read as if it were not there.
                problem(number, parsed.problem);
                break;
            case Line::Type::BrickCode:
                brickCode(number, parsed.brickKind);
                break;
            case Line::Type::Head:
                head(number, parsed.player);
                break;
            case Line::Type::Coordinate:
                coordinate(number, parsed);
                break;
            case Line::Type::Word:
                word(number, parsed.text);
                break;
        }
    }

    void brickCode(int64_t number, BrickKind kind) {
        cutShort("");
        settleMarker();
        if (!kind.isBlack()) {
            const auto set = static_cast<BrickSet>(kind.code() / 10);
            if (kind.code() % 10 != 1 && set != currentSet_) {
                problem(number,
                        "#" + std::to_string(kind.code()) + " is a brick of set " + setName(set) +
                            ", but set " + setName(currentSet_) + " is chosen (choosing set " +
                            setName(set) + " writes #" +
                            std::to_string(BrickKind::of(set, 1).code()) + ")",
                        LevelProblem::Kind::KindWithoutSet);
            }
            currentSet_ = set;
        }
        currentKind_ = kind;
        anyBrickCode_ = true;
        LevelRecord record;
        record.kind = LevelRecord::Kind::BrickCode;
        record.line = number;
        record.brickKind = kind;
        emit(record);
        state_ = State::Idle;
    }

    void head(int64_t number, uint8_t player) {
        cutShort("");
        settleMarker();
        LevelRecord record;
        record.kind = LevelRecord::Kind::StartMarker;
        record.line = number;
        record.player = player;
        // Held back instead of emitted: the record goes out once its direction has been judged, or
        // unfinished when another head, a brick code or the end of the file comes first.
        marker_ = record;
        currentKind_.reset();
        state_ = State::AfterHead;
    }

    // A start position waiting for its lines goes on as it stands: unfinished, unless its
    // direction completed it.
    void settleMarker() {
        if (marker_) {
            const LevelRecord record = *marker_;
            marker_.reset();
            emit(record);
        }
    }

    void coordinate(int64_t number, const Line& parsed) {
        switch (state_) {
            case State::Idle:
                takeX(number, parsed, State::BrickNeedsY);
                break;
            case State::BrickNeedsY:
                brick(parsed.value, parsed.text);
                state_ = State::Idle;
                break;
            case State::AfterHead:
                takeX(number, parsed, State::StartNeedsY);
                break;
            case State::StartNeedsY:
                y_ = parsed.value;
                // Copied, because the view dies with its line and the message is made at the
                // direction's line.
                yText_ = parsed.text;
                state_ = State::StartNeedsDirection;
                break;
            case State::StartNeedsDirection:
                // A number where the direction belongs uses up that place and is reported as a
                // wrong direction; it does not start a new brick.
                direction(number, parsed.text);
                break;
        }
    }

    // The X of a brick or of a start position, the first line of its coordinates.
    void takeX(int64_t number, const Line& parsed, State next) {
        openLine_ = number;
        x_ = parsed.value;
        xText_ = parsed.text;
        state_ = next;
    }

    void word(int64_t number, std::string_view text) {
        // Other words leave the state alone, so a brick waiting for its Y still takes it from the
        // line after.
        if (state_ == State::StartNeedsDirection) {
            direction(number, text);
        } else if (isDirectionLetter(text)) {
            problem(number,
                    "direction " + quotedLine(text) + " with no start position waiting for it");
        } else {
            problem(number, "not a line of a level file: " + quotedLine(text));
        }
    }

    std::string place(std::string_view yText) const {
        return "(" + shown(xText_) + ", " + shown(yText) + ")";
    }

    void brick(int32_t y, std::string_view yText) {
        if (!currentKind_) {
            problem(openLine_, "brick at " + place(yText) + " with no brick kind: " +
                                   (anyBrickCode_ ? std::string("a start position came after "
                                                                "the last brick code")
                                                  : std::string("no brick code comes before it")));
            return;
        }
        bool faulty = true;
        if (x_ < kPlayfieldLeft || x_ > kLastCellLeft || y < kPlayfieldTop || y > kLastCellTop) {
            problem(openLine_, "brick at " + place(yText) +
                                   " is outside the play field (x 15 to 295, y 10 to 170)");
        } else if ((x_ - kPlayfieldLeft) % kCellSize != 0 || y % kCellSize != 0) {
            problem(openLine_, "brick at " + place(yText) +
                                   " is off the 10-pixel grid (x 15, 25, ..., 295; y 10, 20, "
                                   "..., 170)");
        } else {
            faulty = false;
        }
        // The game still reads a brick off the grid: it is drawn where its pixel is, when that
        // is on the screen.
        if (faulty && (x_ >= kScreenWidth || y >= kScreenHeight)) {
            return;
        }
        LevelRecord record;
        record.kind = LevelRecord::Kind::Brick;
        record.line = openLine_;
        record.x = static_cast<int16_t>(x_);
        record.y = static_cast<int16_t>(y);
        record.faulty = faulty;
        emit(record);
    }

    // The last line of a start position. A position outside the field is its first bad
    // line, told at the record's X as for bricks; a direction that is no letter is told at
    // its own line.
    void direction(int64_t number, std::string_view text) {
        state_ = State::Idle;
        LevelRecord& record = *marker_;
        bool good = true;
        if (x_ < kPlayfieldLeft || x_ > kPlayfieldRight || y_ < kPlayfieldTop ||
            y_ > kPlayfieldBottom) {
            problem(openLine_, "start position " + place(yText_) + " of player " +
                                   std::to_string(record.player) +
                                   " is outside the play field (x 15 to 304, y 10 to 179)");
            good = false;
        }
        if (!isDirectionLetter(text)) {
            problem(number, "direction " + quotedLine(text) + " of player " +
                                std::to_string(record.player) +
                                "'s start position is not n, s, e or w");
            good = false;
        }
        if (good) {
            record.x = static_cast<int16_t>(x_);
            record.y = static_cast<int16_t>(y_);
            record.direction = static_cast<uint8_t>(text[0]);
        } else {
            record.faulty = true;
        }
        settleMarker();
    }

    // A record left open when a line that cannot continue it comes, or the file ends.
    void cutShort(const std::string& where) {
        const State state = state_;
        state_ = State::Idle;
        if (state == State::BrickNeedsY) {
            problem(openLine_,
                    "brick at x " + shown(xText_) + " cut short" + where + ": its y is missing");
        } else if (state == State::StartNeedsY || state == State::StartNeedsDirection) {
            marker_->faulty = true;
            problem(marker_->line,
                    "start position of player " + std::to_string(marker_->player) + " cut short" +
                        where + ": its " +
                        (state == State::StartNeedsY ? "y and direction are" : "direction is") +
                        " missing");
        }
    }

    // The lines ended by CR alone and by LF alone, and the problem that tells of them.
    struct LineEndCount {
        const char* name;
        int64_t lines = 0;
        size_t problem = 0;
        bool told = false;
    };

    RecordSink sink_;
    std::vector<LevelProblem> problems_;
    LevelWarnings warnings_;
    std::array<LineEndCount, 2> lineEnds_ = {{{"CR"}, {"LF"}}};
    bool stopped_ = false;
    bool finished_ = false;
    bool hasStartPosition_ = false;
    int64_t number_ = 0;
    // The line being read: its first bytes, and whether it is longer.
    std::string text_;
    bool cut_ = false;
    // A CR was the last byte and its line has not been ended yet.
    bool afterCr_ = false;

    State state_ = State::Idle;
    BrickSet currentSet_ = BrickSet::A;
    std::optional<BrickKind> currentKind_;
    // Serves only to choose the wording of the problem when a brick has no kind.
    bool anyBrickCode_ = false;
    std::optional<LevelRecord> marker_;
    // The line of the last X, where problems of that brick or position are told.
    int64_t openLine_ = 0;
    int32_t x_ = 0;
    int32_t y_ = 0;
    // The texts are kept beside the values because a message shows what the file says, while the
    // values are capped.
    std::string xText_;
    std::string yText_;
};

LevelReader::LevelReader(RecordSink sink) : reader_(std::make_unique<Reader>(std::move(sink))) {}

// Defined here, where Reader is a complete type, as destroying it through its pointer requires.
LevelReader::~LevelReader() = default;

void LevelReader::read(std::span<const uint8_t> bytes) {
    reader_->read(bytes);
}

void LevelReader::finish() {
    reader_->finish();
}

// Lets readLevelFile leave the rest of the file unread.
bool LevelReader::stopped() const {
    return reader_->stopped();
}

int64_t LevelReader::lineCount() const {
    return reader_->lineCount();
}

bool LevelReader::hasStartPosition() const {
    return reader_->hasStartPosition();
}

// In line order only after finish.
const std::vector<LevelProblem>& LevelReader::problems() const {
    return reader_->problems();
}

std::vector<LevelProblem> LevelReader::check() const {
    const bool readToTheEnd = reader_->readToTheEnd();
    return problemsForTheGame(problems(), readToTheEnd && !hasStartPosition(), lineCount(),
                              readToTheEnd ? reader_->warnings() : std::vector<LevelProblem>{});
}

bool LevelReading::hasStartPosition() const {
    return std::any_of(records.begin(), records.end(),
                       [](const LevelRecord& record) { return record.isCompleteStartMarker(); });
}

LevelReading readLevel(std::span<const uint8_t> bytes) {
    LevelReading reading;
    LevelReader reader([&](const LevelRecord& record) { reading.records.push_back(record); });
    reader.read(bytes);
    reader.finish();
    reading.problems = reader.problems();
    reading.lineCount = reader.lineCount();
    // finish has just run, so not having stopped is enough here.
    reading.readToTheEnd = !reader.stopped();
    return reading;
}

std::vector<LevelProblem> checkLevel(const LevelReading& reading) {
    std::vector<LevelProblem> warnings;
    if (reading.readToTheEnd) {
        LevelWarnings found;
        for (const LevelRecord& record : reading.records) {
            found.add(record);
        }
        warnings = found.result();
    }
    return problemsForTheGame(reading.problems, reading.readToTheEnd && !reading.hasStartPosition(),
                              reading.lineCount, warnings);
}

std::vector<LevelProblem> problemsStoppingContinuing(const std::vector<LevelProblem>& problems) {
    std::vector<LevelProblem> stopping;
    std::copy_if(problems.begin(), problems.end(), std::back_inserter(stopping), stopsContinuing);
    return stopping;
}

bool isNoLevel(const std::vector<LevelProblem>& problems) {
    return std::any_of(problems.begin(), problems.end(), [](const LevelProblem& problem) {
        return problem.kind == LevelProblem::Kind::NoLevel;
    });
}

}  // namespace qx
