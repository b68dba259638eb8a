// The level reader on files the editor writes and on files it could not have written.
#include "editor/level_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/level_warnings.h"
#include "tests/editor/editor_test_support.h"

namespace qx {
namespace {

using test::levelText;

// Feeds level files, given as strings, to the level reader and compares the records and problems
// that come back with exact expected values. Most tests hand the text over in one piece through
// read and flatten the outcome to strings with listed. The problems of a LevelReading cover what
// breaks the form of a file, while checkLevel adds what needs the whole level, such as a missing
// start position or a brick placed twice. The last two tests drive a LevelReader themselves: they
// give it a callback for the records, pass it the bytes, call finish, and only then ask for
// results.
LevelReading read(const std::string& text) {
    // The span only views the string, and many callers pass a temporary that is gone after the
    // statement, so a LevelReading has to own whatever it reports. The size travels with the
    // pointer, so NUL bytes inside the text reach the reader too.
    return readLevel(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// The problems as "LINE: message", the form qxlevel check prints after the file name.
std::vector<std::string> listed(const std::vector<LevelProblem>& problems) {
    std::vector<std::string> lines;
    for (const LevelProblem& problem : problems) {
        // Line and message go into one string, so a failed comparison prints both lists readably.
        // The kind of the problem is dropped here; a test that cares about it has to look at
        // problem.kind itself.
        lines.push_back(std::to_string(problem.line) + ": " + problem.message);
    }
    return lines;
}

// Covers each kind of record once or more. The brick at (25, 20) reaches to (34, 29), so the start
// position (28, 22) lies inside it, and the closing $2 is a head with nothing after it: both are
// good records that only checkLevel remarks on.
TEST(LevelReader, ReadsTheRecordsOfAFileTheEditorWrote) {
    const LevelReading reading = read(levelText(
        {"#1", "15", "10", "25", "10", "#11", "#13", "25", "20", "$1", "28", "22", "e", "$2"}));
    // GoogleTest evaluates the streamed part only when the expectation fails, so the index 0 is
    // not applied to an empty list.
    EXPECT_TRUE(reading.problems.empty()) << listed(reading.problems)[0];
    EXPECT_EQ(reading.lineCount, 14);
    // This must be an ASSERT: the loop below indexes expected, which has 8 entries, by the number
    // of records read.
    ASSERT_EQ(reading.records.size(), 8u);
    using K = LevelRecord::Kind;
    const struct {
        K kind;
        int line;
        int code, x, y, player;
        char direction;
    } expected[] = {
        {K::BrickCode, 1, 1, 0, 0, 0, 0},        {K::Brick, 2, 0, 15, 10, 0, 0},
        {K::Brick, 4, 0, 25, 10, 0, 0},          {K::BrickCode, 6, 11, 0, 0, 0, 0},
        {K::BrickCode, 7, 13, 0, 0, 0, 0},       {K::Brick, 8, 0, 25, 20, 0, 0},
        {K::StartMarker, 10, 0, 28, 22, 1, 'e'}, {K::StartMarker, 14, 0, 0, 0, 2, 0},
    };
    for (size_t i = 0; i < reading.records.size(); ++i) {
        SCOPED_TRACE("record " + std::to_string(i));
        const LevelRecord& record = reading.records[i];
        EXPECT_EQ(record.kind, expected[i].kind);
        EXPECT_EQ(record.line, expected[i].line);
        // The code is compared for brick codes only, and x and y for the other kinds only; the
        // zeros that fill those columns of the table in the remaining rows are not expectations.
        if (record.kind == K::BrickCode) {
            EXPECT_EQ(record.brickKind.code(), expected[i].code);
        } else {
            EXPECT_EQ(record.x, expected[i].x);
            EXPECT_EQ(record.y, expected[i].y);
        }
        EXPECT_EQ(record.player, expected[i].player);
        EXPECT_EQ(record.direction, expected[i].direction);
    }
    // Player 1's complete position is enough for this. The bare $2 would not count, as the case
    // OnlyAnUnfinishedStart below shows.
    EXPECT_TRUE(reading.hasStartPosition());
    // What the editor writes is read without a problem; what an author hardly means is
    // warned of.
    EXPECT_EQ(listed(checkLevel(reading)),
              (std::vector<std::string>{"10: start position (28, 22) of player 1 is inside a brick",
                                        "14: start position of player 2 left unfinished: its head "
                                        "line $2 has no place and direction after it"}));
}

// Looks at the problems of the reading and leaves checkLevel out, because some of these files
// would not pass it silently: the first has no start position, and the fifth puts one on the brick
// at (15, 10).
TEST(LevelReader, AcceptsEverythingTheEditorCanWrite) {
    // The rows stand for different liberties: the same code twice, #0 between colours without
    // changing the set, heads replaced before they are finished, a start position on the far
    // corner (304, 179), and bricks after a start position, which need a new brick code first. A
    // set is entered by its first colour, so #11 comes before #17 and #21 before #27.
    const std::vector<std::vector<std::string>> files = {
        {"#1"},
        {"#1", "#1", "#0", "#2", "#11", "#0", "#17", "#21", "#27", "#0", "#24"},
        {"#1", "$1"},
        {"#1", "$1", "$2", "$1", "304", "179", "w"},
        {"#1", "$2", "#3", "15", "10", "$1", "15", "10", "n", "$2"},
        {"#1", "295", "170", "15", "10", "295", "170", "$1", "15", "10", "s", "#0", "15", "10"},
        {"#1", "$1", "15", "10", "e", "$2", "20", "30", "n", "#21", "35", "40"},
    };
    for (const auto& lines : files) {
        const LevelReading reading = read(levelText(lines));
        // The line count in the message identifies the file, since the seven lists have different
        // lengths: 1, 11, 2, 7, 10, 14 and 12.
        EXPECT_TRUE(reading.problems.empty())
            << lines.size() << " lines: " << listed(reading.problems).front();
    }
}

// One row of the table of files with faults. The text is the raw content with its line ends
// written out, because the line ends are themselves under test in several rows.
struct BrokenFile {
    // Serves the test output alone, through PrintTo; the test does not compare it.
    std::string name;
    std::string text;
    // The complete list in the form of listed, in the order in which the problems must come.
    std::vector<std::string> problems;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BrokenFile. Without it a failing case would be shown as the bytes of the struct.
void PrintTo(const BrokenFile& file, std::ostream* os) {
    *os << file.name;
}

class LevelReaderProblems : public testing::TestWithParam<BrokenFile> {};

// Goes through checkLevel, so the expected lists also hold the missing start position and the
// warnings. The vectors are compared whole: one problem too many, or two in the other order, fails
// the case.
TEST_P(LevelReaderProblems, AreListedWithTheirLinesInFileOrder) {
    EXPECT_EQ(listed(checkLevel(read(GetParam().text))), GetParam().problems);
}

// A start position clear of every brick of the files below.
const std::string kStart = "$1\r\n100\r\n100\r\nn\r\n";
// Follows the quoted word, hence the blank at its beginning: the case CodeEight expects 2: "#8" is
// not the code of a brick kind, and so on.
const std::string kCodes =
    " is not the code of a brick kind (#0, #1 to #7, #11 to #17, #21 to #27)";
const std::string kNoStart =
    "no start position: the editor keeps a level only once a start position is set";

// Most rows end with kStart, so that the missing start position does not join the fault under
// test. A rejected line is skipped and reading goes on behind it, which can cause a second
// problem: in LeadingZero the 015 is refused, the 10 after it is then taken for an x, and the $1
// that follows cuts that brick short. A cut record is reported on the line where it began. Binary
// passes the length 19 explicitly, since a string built from the bare literal would end at the
// first NUL, after 7 bytes.
INSTANTIATE_TEST_SUITE_P(
    Table, LevelReaderProblems,
    testing::Values(
        BrokenFile{"CodeEight", "#1\r\n#8\r\n" + kStart, {"2: \"#8\"" + kCodes}},
        BrokenFile{"CodeTen", "#1\r\n#10\r\n" + kStart, {"2: \"#10\"" + kCodes}},
        BrokenFile{"CodeWithLeadingZero", "#1\r\n#01\r\n" + kStart, {"2: \"#01\"" + kCodes}},
        BrokenFile{"CodeOfNoSet", "#1\r\n#31\r\n" + kStart, {"2: \"#31\"" + kCodes}},
        BrokenFile{"CodeTooLong", "#1\r\n#111\r\n" + kStart, {"2: \"#111\"" + kCodes}},
        BrokenFile{"HashAlone", "#1\r\n#\r\n" + kStart, {"2: not a line of a level file: \"#\""}},
        BrokenFile{
            "Word", "#1\r\nhello\r\n" + kStart, {"2: not a line of a level file: \"hello\""}},
        BrokenFile{
            "SignedNumber", "#1\r\n-15\r\n" + kStart, {"2: not a line of a level file: \"-15\""}},
        // A blank after a line is told once, and the line read as if it were not there.
        BrokenFile{"NumberWithBlank",
                   "#1\r\n15 \r\n10\r\n" + kStart,
                   {"2: trailing blank after \"15\": a line of a level file ends right after its "
                    "text"}},
        BrokenFile{"TabsAfterACode",
                   "#1\r\n#2\t\t\r\n" + kStart,
                   {"2: trailing blank after \"#2\": a line of a level file ends right after its "
                    "text"}},
        BrokenFile{
            "BlanksAlone", "#1\r\n  \r\n" + kStart, {"2: not a line of a level file: \"  \""}},
        BrokenFile{"ByteOrderMark",
                   "\xEF\xBB\xBF#1\r\n15\r\n10\r\n" + kStart,
                   {"1: the file begins with a UTF-8 byte-order mark (the bytes EF BB BF a text "
                    "editor puts first), which no level file holds: it begins with #1"}},
        BrokenFile{"ByteOrderMarkBeforeNoLevel",
                   "\xEF\xBB\xBF[x]\r\n",
                   {"1: not a level file: it begins with \"[x]\", and every level file begins "
                    "with #1 after a UTF-8 byte-order mark (EF BB BF)"}},
        // A file saved with other line ends says so once, at its first such line.
        BrokenFile{"SavedWithLineFeeds",
                   "#1\n15\n10\n$1\n100\n100\nn\n",
                   {"1: line ends with LF alone, not CR LF, and so do 6 later lines (the file "
                    "was saved with LF line ends)"}},
        BrokenFile{"LeadingZero",
                   "#1\r\n015\r\n10\r\n" + kStart,
                   {"2: \"015\" is not a number as the editor writes one (no leading zeros)",
                    "3: brick at x 10 cut short: its y is missing"}},
        BrokenFile{"EmptyLine", "#1\r\n\r\n" + kStart, {"2: empty line"}},
        BrokenFile{"ControlCodesAreShownEscaped",
                   "#1\r\n\x1b[31mred\x7f\r\n" + kStart,
                   {"2: not a line of a level file: \"\\x1B[31mred\\x7F\""}},
        BrokenFile{"LongLinesAreCut",
                   "#1\r\nabcdefghijklmnopqrstuvwxyz\r\n" + kStart,
                   {"2: not a line of a level file: \"abcdefghijklmnop...\""}},
        BrokenFile{"PlayerThree",
                   "#1\r\n$3\r\n" + kStart,
                   {"2: \"$3\" is not the head of a start position ($1 or $2)"}},
        BrokenFile{"BrickOffTheGridInX",
                   "#1\r\n16\r\n10\r\n" + kStart,
                   {"2: brick at (16, 10) is off the 10-pixel grid (x 15, 25, ..., 295; y 10, "
                    "20, ..., 170)"}},
        BrokenFile{"BrickOffTheGridInY",
                   "#1\r\n25\r\n15\r\n" + kStart,
                   {"2: brick at (25, 15) is off the 10-pixel grid (x 15, 25, ..., 295; y 10, "
                    "20, ..., 170)"}},
        BrokenFile{"BrickPastTheRight",
                   "#1\r\n305\r\n10\r\n" + kStart,
                   {"2: brick at (305, 10) is outside the play field (x 15 to 295, y 10 to 170)"}},
        BrokenFile{"BrickInTheLeftMargin",
                   "#1\r\n5\r\n10\r\n" + kStart,
                   {"2: brick at (5, 10) is outside the play field (x 15 to 295, y 10 to 170)"}},
        BrokenFile{"BrickOnTheToolBar",
                   "#1\r\n15\r\n180\r\n" + kStart,
                   {"2: brick at (15, 180) is outside the play field (x 15 to 295, y 10 to 170)"}},
        BrokenFile{"HugeCoordinate",
                   "#1\r\n15\r\n123456789012345678901234567890\r\n" + kStart,
                   {"2: brick at (15, 1234567890123456...) is outside the play field (x 15 to "
                    "295, y 10 to 170)"}},
        BrokenFile{"StartPastTheRight",
                   "#1\r\n$2\r\n305\r\n10\r\nn\r\n" + kStart,
                   {"3: start position (305, 10) of player 2 is outside the play field (x 15 "
                    "to 304, y 10 to 179)"}},
        BrokenFile{"StartAboveThePlayfield",
                   "#1\r\n$1\r\n15\r\n9\r\nn\r\n",
                   {"3: start position (15, 9) of player 1 is outside the play field (x 15 to "
                    "304, y 10 to 179)",
                    "5: " + kNoStart}},
        BrokenFile{"UpperCaseDirection",
                   "#1\r\n$1\r\n15\r\n10\r\nN\r\n" + kStart,
                   {"5: direction \"N\" of player 1's start position is not n, s, e or w"}},
        BrokenFile{"DirectionWord",
                   "#1\r\n$2\r\n15\r\n10\r\nnorth\r\n" + kStart,
                   {"5: direction \"north\" of player 2's start position is not n, s, e or w"}},
        BrokenFile{"DirectionWithoutAStart",
                   "#1\r\nn\r\n" + kStart,
                   {"2: direction \"n\" with no start position waiting for it"}},
        BrokenFile{"BrickCutShortAtTheEnd",
                   "#1\r\n" + kStart + "#2\r\n15\r\n",
                   {"7: brick at x 15 cut short at the end of the file: its y is missing"}},
        BrokenFile{"StartCutShortAfterX",
                   "#1\r\n$2\r\n15\r\n",
                   {"2: start position of player 2 cut short at the end of the file: its y "
                    "and direction are missing",
                    "3: " + kNoStart}},
        BrokenFile{"StartCutShortAfterY",
                   "#1\r\n" + kStart + "$2\r\n15\r\n10\r\n",
                   {"6: start position of player 2 cut short at the end of the file: its "
                    "direction is missing"}},
        BrokenFile{"BrickCutShortByACode",
                   "#1\r\n15\r\n#2\r\n" + kStart,
                   {"2: brick at x 15 cut short: its y is missing"}},
        BrokenFile{"StartCutShortByAHead",
                   "#1\r\n$1\r\n15\r\n10\r\n" + kStart,
                   {"2: start position of player 1 cut short: its direction is missing"}},
        BrokenFile{"BrickAfterAStartPosition",
                   "#1\r\n" + kStart + "25\r\n10\r\n",
                   {"6: brick at (25, 10) with no brick kind: a start position came after the "
                    "last brick code"}},
        BrokenFile{"BrickBeforeAnyCode",
                   "15\r\n10\r\n#1\r\n" + kStart,
                   {"1: the first line is \"15\", not \"#1\": every level file begins with #1",
                    "1: brick at (15, 10) with no brick kind: no brick code comes before it"}},
        BrokenFile{"FirstLineOtherCode",
                   "#5\r\n15\r\n10\r\n" + kStart,
                   {"1: the first line is \"#5\", not \"#1\": every level file begins with #1"}},
        BrokenFile{"ColourOfAnotherSet",
                   "#1\r\n#13\r\n" + kStart,
                   {"2: #13 is a brick of set B, but set A is chosen (choosing set B writes "
                    "#11)"}},
        BrokenFile{"BlackKeepsTheSet",
                   "#1\r\n#21\r\n#0\r\n#14\r\n" + kStart,
                   {"4: #14 is a brick of set B, but set C is chosen (choosing set B writes "
                    "#11)"}},
        BrokenFile{"LineFeedAlone",
                   "#1\n15\r\n10\r\n" + kStart,
                   {"1: line ends with LF alone, not CR LF"}},
        BrokenFile{"CarriageReturnAlone",
                   "#1\r\n15\r10\r\n" + kStart,
                   {"2: line ends with CR alone, not CR LF"}},
        BrokenFile{"LineEndReversed",
                   "#1\n\r" + kStart,
                   {"1: line ends with LF alone, not CR LF",
                    "2: line ends with CR alone, not CR LF", "2: empty line"}},
        BrokenFile{"TextAfterTheLastLineEnd",
                   "#1\r\n" + kStart + "15",
                   {"6: text after the last line end (CR LF): \"15\""}},
        BrokenFile{"CtrlZAtTheEnd",
                   "#1\r\n" + kStart + "\x1a",
                   {"6: text after the last line end (CR LF): \"\\x1A\""}},
        BrokenFile{"NoStartPosition", "#1\r\n15\r\n10\r\n", {"3: " + kNoStart}},
        BrokenFile{"OnlyAnUnfinishedStart",
                   "#1\r\n$1\r\n",
                   {"2: " + kNoStart,
                    "2: start position of player 1 left unfinished: its head line $1 has no "
                    "place and direction after it"}},
        BrokenFile{"Empty", "", {"1: the file is empty: every level file begins with #1"}},
        // A file that is no level at all is told so once, and nothing else is claimed of it.
        BrokenFile{"Binary",
                   std::string("\x7f"
                               "ELF\x02\x01\x01\0\0\0\0\n\0\r\n#1\r\n",
                               19) +
                       kStart,
                   {"1: not a level file: it begins with "
                    "\"\\x7FELF\\x02\\x01\\x01\\x00\\x00\\x00\\x00\", and "
                    "every level file begins with #1"}},
        BrokenFile{"TextOfAnotherKind",
                   "[window]\r\nscale=2\r\n",
                   {"1: not a level file: it begins with \"[window]\", and every level file "
                    "begins with #1"}},
        BrokenFile{"OneLongLineWithoutLineEnd",
                   std::string(100000, 'x'),
                   {"1: not a level file: it begins with \"xxxxxxxxxxxxxxxx...\", and every "
                    "level file begins with #1"}},
        BrokenFile{"NumbersLongerThanAnyLine",
                   "#1\r\n" + std::string(70, '1') + "\r\n10\r\n" + kStart,
                   {"2: not a line of a level file: \"1111111111111111...\"",
                    "3: brick at x 10 cut short: its y is missing"}},
        BrokenFile{"BrokenAfterAGoodFirstLine",
                   "#1\r\n\x89PNG\r\n",
                   {"2: not a line of a level file: \"\\x89PNG\"", "2: " + kNoStart}},
        // The first bad line of a start position is its place when that is outside the
        // field, as for bricks; a direction that is no letter is a fault of its own line.
        BrokenFile{"StartOutsideWithANumberForItsDirection",
                   "#1\r\n$1\r\n15\r\n200\r\n10\r\n" + kStart,
                   {"3: start position (15, 200) of player 1 is outside the play field (x 15 to "
                    "304, y 10 to 179)",
                    "5: direction \"10\" of player 1's start position is not n, s, e or w"}},
        BrokenFile{"StartOutsideWithAWordForItsDirection",
                   "#1\r\n$2\r\n400\r\n10\r\nup\r\n",
                   {"3: start position (400, 10) of player 2 is outside the play field (x 15 to "
                    "304, y 10 to 179)",
                    "5: direction \"up\" of player 2's start position is not n, s, e or w",
                    "5: " + kNoStart}},
        BrokenFile{"SeveralInFileOrder",
                   "#1\r\n15\r\n#9\r\n$1\r\n400\r\n10\r\nx\r\n25\r\n",
                   {"2: brick at x 15 cut short: its y is missing", "3: \"#9\"" + kCodes,
                    "5: start position (400, 10) of player 1 is outside the play field (x 15 to "
                    "304, y 10 to 179)",
                    "7: direction \"x\" of player 1's start position is not n, s, e or w",
                    "8: brick at x 25 cut short at the end of the file: its y is missing",
                    "8: " + kNoStart}}));

// The list is bounded at kMaxLevelProblems, and one more entry tells that reading stopped there.
TEST(LevelReader, ListsAHundredProblemsThenSaysTheRestIsNotRead) {
    std::string text = "#1\r\n";
    for (int i = 0; i < 500; ++i) {
        text += "x\r\n";
    }
    text += kStart;
    const LevelReading reading = read(text);
    const std::vector<LevelProblem> problems = checkLevel(reading);
    // The exact size also shows that no missing start position is reported: the reader never came
    // to the lines of kStart, and so may not claim that there is none.
    ASSERT_EQ(problems.size(), kMaxLevelProblems + 1);
    for (size_t i = 0; i < kMaxLevelProblems; ++i) {
        EXPECT_EQ(problems[i].line, static_cast<int64_t>(i) + 2);
        EXPECT_EQ(problems[i].message, "not a line of a level file: \"x\"");
    }
    EXPECT_EQ(problems.back().line, 102);
    EXPECT_EQ(problems.back().message, "more than 100 problems: the rest of the file is not read");
    EXPECT_FALSE(reading.readToTheEnd) << "so whether it has a start position is not known";
}

// The same file read whole and in pieces of every size gives the same records and problems,
// so a line end, a record or a line split between two reads is read as one.
TEST(LevelReader, ReadsTheSameInPiecesOfAnySize) {
    // Mixes good records with faults that depend on neighbouring bytes: #0 ends with LF alone, the
    // 80 letters end with a CR that another CR LF follows, giving an empty line, and the text
    // stops right after a CR in the middle of a start position. A CR at the end of a piece cannot
    // be judged until the next byte or the end of the file is seen.
    const std::string text = "#1\r\n15\r\n10\r\n#13\r\n$2\r\n20\r\n30\r\nw\r\n$1\r\n#0\n" +
                             std::string(80, 'z') + "\r\r\n295\r\n170\r\n$1\r\n15\r";
    const LevelReading whole = read(text);
    // Makes sure that the comparison below has problems to compare, not just two empty lists.
    ASSERT_FALSE(whole.problems.empty());
    // With size 1 every CR LF pair is split between two calls; with the largest size the whole
    // text goes in at once.
    for (size_t size = 1; size <= text.size(); ++size) {
        SCOPED_TRACE("pieces of " + std::to_string(size));
        std::vector<LevelRecord> records;
        // The callback holds a reference to records, so the vector is declared before the reader
        // and outlives it.
        LevelReader reader([&](const LevelRecord& record) { records.push_back(record); });
        const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
        for (size_t at = 0; at < text.size(); at += size) {
            // The last piece is shorter when size does not divide the length, so it is cut to the
            // bytes that are left.
            reader.read(std::span(bytes + at, std::min(size, text.size() - at)));
        }
        // Tells the reader that no bytes follow. Until then a record cut short at the end looks
        // the same as one whose rest is still to come, so this has to come before check.
        reader.finish();
        EXPECT_EQ(listed(reader.check()), listed(checkLevel(whole)));
        // Must stop the test on a difference, since the loop indexes both lists with one counter.
        ASSERT_EQ(records.size(), whole.records.size());
        for (size_t i = 0; i < records.size(); ++i) {
            EXPECT_EQ(records[i].line, whole.records[i].line);
            EXPECT_EQ(records[i].x, whole.records[i].x);
            EXPECT_EQ(records[i].direction, whole.records[i].direction);
        }
    }
}

// The editor appends without end, so no length is refused: a level of 600,000 bricks (the
// size that a bound of 4 MiB once refused) is read to its end and has no problem.
TEST(LevelReader, ReadsALevelOfAnyLength) {
    std::string text = "#1\r\n";
    for (int i = 0; i < 600'000; ++i) {
        text += i % 2 == 0 ? "295\r\n170\r\n" : "15\r\n10\r\n";
    }
    text += kStart;
    int64_t bricks = 0;
    // Counts the bricks as they arrive instead of keeping 600,000 records.
    LevelReader reader([&](const LevelRecord& record) {
        bricks += record.kind == LevelRecord::Kind::Brick ? 1 : 0;
    });
    reader.read(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    reader.finish();
    // problems holds faults of form only, and there are none; the repeated bricks show up in check
    // alone.
    EXPECT_EQ(listed(reader.problems()), std::vector<std::string>{});
    // Every brick but the first two is placed again on a cell: the warnings are bounded too.
    const std::vector<LevelProblem> checked = reader.check();
    ASSERT_EQ(checked.size(), kMaxLevelWarnings + 1);
    EXPECT_EQ(
        checked.front().message,
        "brick at (295, 170) placed again on the cell of the brick of line 2, which it hides");
    EXPECT_EQ(checked.back().message, "more than 100 warnings: the rest are not listed");
    EXPECT_EQ(bricks, 600'000);
    // One line for #1, two for each brick and four for kStart: 1,200,005.
    EXPECT_EQ(reader.lineCount(), 1 + 2 * 600'000 + 4);
    // The start position comes after all the bricks, so finding it proves that the reader got to
    // the end.
    EXPECT_TRUE(reader.hasStartPosition());
}

}  // namespace
}  // namespace qx
