#include "editor/level_reader.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "editor/editor_state.h"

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
        if (i == kShownLineLength) {
            out += "...";
            break;
        }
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

std::string quoted(std::string_view text) {
    return "\"" + shown(text) + "\"";
}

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
    int set = 0;
    if (digits.size() == 2) {
        set = digits[0] - '0';
        digits.remove_prefix(1);
        if (set == 0) {
            return std::nullopt;  // set A's codes have one digit
        }
    }
    if (digits.size() != 1 || set < 0 || set > 2 || digits[0] < '1' ||
        digits[0] - '0' > kBrickColorCount) {
        return std::nullopt;
    }
    return BrickKind::of(static_cast<BrickSet>(set), digits[0] - '0');
}

constexpr std::array<char, 3> kSetNames = {'A', 'B', 'C'};

char setName(BrickSet set) {
    return kSetNames[static_cast<size_t>(set)];
}

// One line of the file as the editor writes its kinds; Bad when it is none of them.
struct Line {
    enum class Type { BrickCode, Head, Coordinate, Word, Bad };
    Type type = Type::Bad;
    std::string_view text;
    BrickKind brickKind = BrickKind::black();
    uint8_t player = 0;
    int32_t value = 0;
    std::string problem;  // Bad: what is wrong
};

Line classify(std::string_view text) {
    Line line;
    line.text = text;
    if (text.empty()) {
        line.problem = "empty line";
        return line;
    }
    const std::string_view rest = text.substr(1);
    if (text[0] == '#') {
        if (!allDigits(rest)) {
            line.problem = "not a line of a level file: " + quoted(text);
        } else if (std::optional<BrickKind> kind = brickKindOfCode(rest)) {
            line.type = Line::Type::BrickCode;
            line.brickKind = *kind;
        } else {
            line.problem = quoted(text) +
                           " is not the code of a brick kind (#0, #1 to #7, #11 to #17, "
                           "#21 to #27)";
        }
    } else if (text[0] == '$') {
        if (rest == "1" || rest == "2") {
            line.type = Line::Type::Head;
            line.player = static_cast<uint8_t>(rest[0] - '0');
        } else {
            line.problem = quoted(text) + " is not the head of a start position ($1 or $2)";
        }
    } else if (text[0] >= '0' && text[0] <= '9') {
        if (!allDigits(text)) {
            line.problem = "not a line of a level file: " + quoted(text);
        } else if (text.size() > 1 && text[0] == '0') {
            line.problem = quoted(text) +
                           " is not a number as the editor writes one (no "
                           "leading zeros)";
        } else {
            line.type = Line::Type::Coordinate;
            for (char c : text) {
                line.value = std::min(line.value * 10 + (c - '0'), kLargestCoordinate);
            }
        }
    } else {
        line.type = Line::Type::Word;
    }
    return line;
}

// The records and problems of a file, line by line, as a reader that knows what the
// editor writes after what.
class Reader {
  public:
    explicit Reader(LevelReading& out) : out_(out) {}

    bool stopped() const { return stopped_; }

    void line(int number, std::string_view text) {
        const Line parsed = classify(text);
        if (number == 1 && parsed.type != Line::Type::Bad && parsed.type != Line::Type::Word &&
            text != "#1") {
            problem(1, "the first line is " + quoted(text) + ", not \"#1\": every level file " +
                           "begins with #1");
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
                word(number, text);
                break;
        }
    }

    void end() {
        if (!stopped_) {
            cutShort(" at the end of the file");
        }
    }

    void problem(int line, std::string message) {
        if (stopped_) {
            return;
        }
        if (out_.problems.size() + 1 >= kMaxLevelProblems) {
            out_.problems.push_back({line, "too many problems; the rest of the file is not read"});
            stopped_ = true;
            return;
        }
        out_.problems.push_back({line, std::move(message)});
    }

  private:
    enum class State { Idle, AfterHead, BrickNeedsY, StartNeedsY, StartNeedsDirection };

    void brickCode(int number, BrickKind kind) {
        cutShort("");
        if (!kind.isBlack()) {
            const auto set = static_cast<BrickSet>(kind.code() / 10);
            if (kind.code() % 10 != 1 && set != currentSet_) {
                problem(number, "#" + std::to_string(kind.code()) + " is a brick of set " +
                                    setName(set) + ", but set " + setName(currentSet_) +
                                    " is chosen (choosing set " + setName(set) + " writes #" +
                                    std::to_string(BrickKind::of(set, 1).code()) + ")");
            }
            currentSet_ = set;
        }
        currentKind_ = kind;
        LevelRecord record;
        record.kind = LevelRecord::Kind::BrickCode;
        record.line = number;
        record.brickKind = kind;
        out_.records.push_back(record);
        state_ = State::Idle;
    }

    void head(int number, uint8_t player) {
        cutShort("");
        LevelRecord record;
        record.kind = LevelRecord::Kind::StartMarker;
        record.line = number;
        record.player = player;
        out_.records.push_back(record);
        marker_ = out_.records.size() - 1;
        currentKind_.reset();
        state_ = State::AfterHead;
    }

    void coordinate(int number, const Line& parsed) {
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
                yText_ = parsed.text;
                state_ = State::StartNeedsDirection;
                break;
            case State::StartNeedsDirection:
                direction(number, parsed.text);
                break;
        }
    }

    // The X of a brick or of a start position, the first line of its coordinates.
    void takeX(int number, const Line& parsed, State next) {
        openLine_ = number;
        x_ = parsed.value;
        xText_ = parsed.text;
        state_ = next;
    }

    void word(int number, std::string_view text) {
        if (state_ == State::StartNeedsDirection) {
            direction(number, text);
        } else if (isDirectionLetter(text)) {
            problem(number, "direction " + quoted(text) + " with no start position waiting for it");
        } else {
            problem(number, "not a line of a level file: " + quoted(text));
        }
    }

    std::string place(std::string_view yText) const {
        return "(" + shown(xText_) + ", " + shown(yText) + ")";
    }

    void brick(int32_t y, std::string_view yText) {
        if (!currentKind_) {
            problem(openLine_,
                    "brick at " + place(yText) + " with no brick kind: " +
                        (out_.records.empty() ? std::string("no brick code comes before it")
                                              : std::string("a start position came after the last "
                                                            "brick code")));
            return;
        }
        if (x_ < kPlayfieldLeft || x_ > kLastCellLeft || y < kPlayfieldTop || y > kLastCellTop) {
            problem(openLine_, "brick at " + place(yText) +
                                   " is outside the play field (x 15 to 295, y 10 to 170)");
            return;
        }
        if ((x_ - kPlayfieldLeft) % kCellSize != 0 || y % kCellSize != 0) {
            problem(openLine_, "brick at " + place(yText) +
                                   " is off the 10-pixel grid (x 15, 25, ..., 295; y 10, 20, "
                                   "..., 170)");
            return;
        }
        LevelRecord record;
        record.kind = LevelRecord::Kind::Brick;
        record.line = openLine_;
        record.x = static_cast<int16_t>(x_);
        record.y = static_cast<int16_t>(y);
        out_.records.push_back(record);
    }

    void direction(int number, std::string_view text) {
        state_ = State::Idle;
        LevelRecord& record = out_.records[marker_];
        if (!isDirectionLetter(text)) {
            problem(number, "direction " + quoted(text) + " of player " +
                                std::to_string(record.player) +
                                "'s start position is not n, s, e or w");
            return;
        }
        if (x_ < kPlayfieldLeft || x_ > kPlayfieldRight || y_ < kPlayfieldTop ||
            y_ > kPlayfieldBottom) {
            problem(openLine_, "start position " + place(yText_) + " of player " +
                                   std::to_string(record.player) +
                                   " is outside the play field (x 15 to 304, y 10 to 179)");
            return;
        }
        record.x = static_cast<int16_t>(x_);
        record.y = static_cast<int16_t>(y_);
        record.direction = static_cast<uint8_t>(text[0]);
    }

    // A record left open when a line that cannot continue it comes, or the file ends.
    void cutShort(const std::string& where) {
        const State state = state_;
        state_ = State::Idle;
        if (state == State::BrickNeedsY) {
            problem(openLine_,
                    "brick at x " + shown(xText_) + " cut short" + where + ": its y is missing");
        } else if (state == State::StartNeedsY || state == State::StartNeedsDirection) {
            const LevelRecord& record = out_.records[marker_];
            problem(record.line,
                    "start position of player " + std::to_string(record.player) + " cut short" +
                        where + ": its " +
                        (state == State::StartNeedsY ? "y and direction are" : "direction is") +
                        " missing");
        }
    }

    LevelReading& out_;
    bool stopped_ = false;
    State state_ = State::Idle;
    BrickSet currentSet_ = BrickSet::A;
    std::optional<BrickKind> currentKind_;
    size_t marker_ = 0;
    int openLine_ = 0;
    int32_t x_ = 0;
    int32_t y_ = 0;
    std::string_view xText_;
    std::string_view yText_;
};

}  // namespace

bool LevelReading::hasStartPosition() const {
    return std::any_of(records.begin(), records.end(),
                       [](const LevelRecord& record) { return record.isCompleteStartMarker(); });
}

LevelReading readLevel(std::span<const uint8_t> bytes) {
    LevelReading reading;
    if (bytes.size() > kMaxLevelFileSize) {
        reading.problems.push_back(
            {1, "longer than " + std::to_string(kMaxLevelFileSize) + " bytes: not a level file"});
        return reading;
    }
    if (bytes.empty()) {
        reading.problems.push_back({1, "the file is empty: every level file begins with #1"});
        return reading;
    }
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    Reader reader(reading);
    size_t start = 0;
    int number = 0;
    while (start < text.size() && !reader.stopped()) {
        ++number;
        const size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            reader.problem(number,
                           "text after the last line end (CR LF): " + quoted(text.substr(start)));
            break;
        }
        const std::string_view line = text.substr(start, end - start);
        size_t next = end + 1;
        if (text[end] == '\r' && next < text.size() && text[next] == '\n') {
            ++next;
        } else {
            reader.problem(number, std::string("line ends with ") +
                                       (text[end] == '\r' ? "CR" : "LF") + " alone, not CR LF");
        }
        reader.line(number, line);
        start = next;
    }
    reading.lineCount = number;
    reader.end();
    std::stable_sort(reading.problems.begin(), reading.problems.end(),
                     [](const LevelProblem& a, const LevelProblem& b) { return a.line < b.line; });
    return reading;
}

std::vector<LevelProblem> checkLevel(const LevelReading& reading) {
    std::vector<LevelProblem> problems = reading.problems;
    if (!reading.hasStartPosition() && problems.size() < kMaxLevelProblems) {
        problems.push_back({std::max(reading.lineCount, 1),
                            "no start position: the editor keeps a level only once a start "
                            "position is set"});
    }
    return problems;
}

}  // namespace qx
