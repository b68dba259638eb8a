// What check warns of in levels the editor lets anyone write: each warning on its record's
// line, and nothing for the positions an author means.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/level_reader.h"
#include "tests/editor/editor_test_support.h"

namespace qx {
namespace {

using test::levelText;

// Writes small levels that are correct in form and compares the complete list that checkLevel
// gives for each with the warnings expected. Each row of the table goes through levelText, which
// makes a file of its lines, then readLevel, then checkLevel, and each entry becomes a string of
// line and message. The number in a warning counts from 1 over the strings in lines.
struct WarnedLevel {
    std::string name;
    std::vector<std::string> lines;
    std::vector<std::string> warnings;  // "LINE: message"
};

void PrintTo(const WarnedLevel& level, std::ostream* os) {
    *os << level.name;
}

class LevelWarningsTest : public testing::TestWithParam<WarnedLevel> {};

TEST_P(LevelWarningsTest, AreToldOnTheirRecordsLines) {
    // Kept in a variable because the span passed to readLevel only views its bytes.
    const std::string text = levelText(GetParam().lines);
    const LevelReading reading =
        readLevel(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    // A fault of form would mean that the table row itself is wrong, so the case stops here.
    ASSERT_TRUE(reading.problems.empty());
    std::vector<std::string> told;
    for (const LevelProblem& problem : checkLevel(reading)) {
        // The kind is not part of the strings compared below, so it is checked separately.
        EXPECT_EQ(problem.kind, LevelProblem::Kind::Warning) << problem.message;
        told.push_back(std::to_string(problem.line) + ": " + problem.message);
    }
    // Compared as a whole, so a row with an empty list demands silence.
    EXPECT_EQ(told, GetParam().warnings);
}

// A brick covers 10 by 10 pixels from its place: the one at (45, 40) reaches to (54, 49). So a
// start at (54, 49) is inside it, while (55, 44) is just to its right and is warned of only when
// facing w, towards pixel 54. In the same way (50, 49) facing s looks at the top row of the brick
// at (45, 50).
INSTANTIATE_TEST_SUITE_P(
    Table, LevelWarningsTest,
    testing::Values(
        WarnedLevel{
            "Clean", {"#1", "45", "40", "$1", "60", "42", "e", "$2", "100", "100", "w"}, {}},
        WarnedLevel{"StartInsideABrick",
                    {"#1", "45", "40", "$1", "47", "42", "n"},
                    {"4: start position (47, 42) of player 1 is inside a brick"}},
        // The brick counts wherever it comes in the file: the game places every brick.
        WarnedLevel{"BrickPlacedOnTheStartLater",
                    {"#1", "$1", "54", "49", "s", "#2", "45", "40"},
                    {"2: start position (54, 49) of player 1 is inside a brick"}},
        WarnedLevel{"FacingABrick",
                    {"#1", "45", "40", "$2", "55", "44", "w"},
                    {"4: start position (55, 44) of player 2 faces a brick right in front of it "
                     "(facing w)"}},
        WarnedLevel{"BesideABrickFacingAway", {"#1", "45", "40", "$2", "55", "44", "e"}, {}},
        WarnedLevel{"FacingABrickBelow",
                    {"#1", "45", "50", "$1", "50", "49", "s"},
                    {"4: start position (50, 49) of player 1 faces a brick right in front of it "
                     "(facing s)"}},
        WarnedLevel{"BothPlayersOnOnePixel",
                    {"#1", "$1", "100", "100", "n", "$2", "100", "100", "s"},
                    {"6: both players start on one pixel (100, 100): player 1's start position "
                     "of line 2 is there too"}},
        // Only the positions in force count: the earlier ones were replaced.
        WarnedLevel{"ReplacedPositionsAreNotLookedAt",
                    {"#1", "45", "40", "$1", "47", "42", "n", "$2", "47", "42", "n", "$1", "100",
                     "100", "n", "$2", "120", "100", "n"},
                    {}},
        WarnedLevel{"UnfinishedHeads",
                    {"#1", "$2", "#3", "$1", "100", "100", "n", "$1"},
                    {"2: start position of player 2 left unfinished: its head line $2 has no "
                     "place and direction after it",
                     "8: start position of player 1 left unfinished: its head line $1 has no "
                     "place and direction after it"}},
        WarnedLevel{"BrickPlacedTwice",
                    {"#1", "45", "40", "#2", "45", "40", "55", "40", "$1", "100", "100", "n"},
                    {"5: brick at (45, 40) placed again on the cell of the brick of line 2, "
                     "which it hides"}}));

}  // namespace
}  // namespace qx
