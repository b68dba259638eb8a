/*
 * Drives the three value screens with queued keys and checks both the stored settings and the
 * cells on the screen. A table of expected rows, kept apart from the product's own tables, is
 * combined with a table of step cases, so each row is tried at, near and far beyond its limits.
 * Further tests cover the opening picture, marker movement, ignored keys, leaving and reopening.
 * Keys must be queued before a screen opens, because an editor returns only after ESC. The last
 * test holds the sample settings file to the same limits and steps.
 */
#include "setup/value_editors.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "dos/console.h"
#include "setup/settings_files.h"
#include "setup/value_rows.h"
#include "tests/setup/setup_test_support.h"

namespace qx::test {
namespace {

constexpr uint8_t kWhiteOnGrey = attr(kWhite, kLightGray);
constexpr uint8_t kBlackOnGrey = attr(kBlack, kLightGray);

enum class Screen { StartValues, Options, WeaponCosts };

// Returns only when the editor has read ESC. Without one in the queue, the host throws
// KeysExhausted out of this call.
void openScreen(SetupState& state, Screen screen) {
    switch (screen) {
        case Screen::StartValues:
            editStartValues(state);
            break;
        case Screen::Options:
            editOptions(state);
            break;
        case Screen::WeaponCosts:
            editWeaponCosts(state);
            break;
    }
}

// Every row as the screens must offer it, written out here on its own so that a slip in
// the product's tables shows.
struct ExpectedRow {
    Screen screen;
    int rowIndex;  // 0 for the top row
    int windowRow;
    const char* label;
    // Exactly one of the two member pointers is set in each row. fieldOf and setField test this
    // one first and otherwise use narrow without a check, so a row with neither would dereference
    // a null member pointer.
    int32_t GameSettings::*wide;    // points only
    int16_t GameSettings::*narrow;  // every other field
    int32_t decreaseStep;
    int32_t lower;
    int32_t increaseStep;
    int32_t upper;
    // Values start at window column 31, so blankOutLast - 30 is the width in cells that a redraw
    // clears: 2 for LIVES (32), 4 for SPEED (34), 7 for MINE (37).
    int blankOutLast;  // the last window column the blank-out clears
};

const std::vector<ExpectedRow>& expectedRows() {
    using S = GameSettings;
    // KnownSequences picks rows by their position here, so a row inserted or moved needs its
    // indices changed as well. The rows of one screen run from top to bottom with rowIndex
    // counting from 0.
    static const std::vector<ExpectedRow> rows = {
        {Screen::StartValues, 0, 5, "LIVES:", nullptr, &S::lives, 1, 1, 1, 10, 32},
        {Screen::StartValues, 1, 7, "POINTS:", &S::points, nullptr, 100, 0, 100, 99900, 36},
        {Screen::StartValues, 2, 9, "LENGTH:", nullptr, &S::length, 5, 5, 5, 100, 36},
        {Screen::Options, 0, 5, "SPEED:", nullptr, &S::speed, 5, 5, 5, 200, 34},
        {Screen::Options, 1, 6, "PLOTS TO TAKE:", nullptr, &S::plotsToTake, 1, 0, 1, 100, 36},
        {Screen::Options, 2, 7, "INC LENGTH BY:", nullptr, &S::incLengthBy, 5, 5, 5, 50, 36},
        {Screen::Options, 3, 8, "INC POINTS BY:", nullptr, &S::incPointsBy, 50, 50, 50, 10000, 36},
        {Screen::Options, 4, 9, "MAX REMOTE BOMBS:", nullptr, &S::maxRemoteBombs, 1, 0, 1, 5, 36},
        {Screen::Options, 5, 10, "POINTS TO OPPONENT:", nullptr, &S::pointsToOpponent, 100, 0, 100,
         32700, 36},
        {Screen::Options, 6, 11, "COLLISSION:", nullptr, &S::collision, 1, 1, 1, 2, 36},
        {Screen::WeaponCosts, 0, 5, "MINE:", nullptr, &S::mineCost, 100, 0, 100, 10000, 37},
        {Screen::WeaponCosts, 1, 7, "REMOTE BOMB:", nullptr, &S::remoteBombCost, 100, 0, 100, 10000,
         36},
        {Screen::WeaponCosts, 2, 9, "WALL:", nullptr, &S::wallCost, 100, 0, 100, 10000, 36},
    };
    return rows;
}

int32_t fieldOf(const GameSettings& s, const ExpectedRow& row) {
    return row.wide ? s.*row.wide : s.*row.narrow;
}

void setField(GameSettings& s, const ExpectedRow& row, int32_t value) {
    if (row.wide) {
        s.*row.wide = value;
    } else {
        // The starts used in this document fit 16 bits for narrow fields. The largest limit plus 3
        // is 32703, and the extreme cases take their numbers from narrowMin and narrowMax.
        s.*row.narrow = static_cast<int16_t>(value);
    }
}

std::string shownText(const ExpectedRow& row, int32_t value) {
    // COLLISSION is the one row shown as a word. Only 1 reads as ON; every other number, including
    // out-of-range starts such as -2, reads as OFF.
    if (row.narrow == &GameSettings::collision) {
        return value == 1 ? "ON" : "OFF";
    }
    return std::to_string(value);
}

// Opens the row's screen with the field at `start`, moves the marker down to the row,
// types `keys`, and leaves with ESC.
struct RowRun {
    int32_t value;
    std::string shown;  // window columns 31 to 41
};

// Each run has a fixture of its own, so no value, key or screen cell carries over from one case to
// the next.
RowRun runOnRow(const ExpectedRow& row, int32_t start, std::string_view keys) {
    SetupFixture f;
    setField(f.state.records.settings, row, start);
    f.state.lastKey = 219;
    // Counts rows, not screen lines: WALL sits on window row 9 but is reached with two presses,
    // because its rows are two lines apart.
    for (int i = 0; i < row.rowIndex; ++i) {
        f.typeArrow(80);
    }
    f.type(keys);
    f.type("\x1b");
    EXPECT_EQ(f.runUntilHalt([&] { openScreen(f.state, row.screen); }), -1);
    // Confirms that the typed keys acted on the intended row. If the marker stood elsewhere, the
    // value read below would tell nothing about this row.
    EXPECT_EQ(windowCell(f.machine, 5, row.windowRow).character, '*');
    return {fieldOf(f.state.records.settings, row), windowText(f.machine, 31, row.windowRow, 11)};
}

std::string padded(std::string text, const ExpectedRow& row) {
    // Fills up to the blank-out width: "1" for LIVES becomes "1" and one space. resize would also
    // cut a longer text, so the caller checks the length first.
    text.resize(static_cast<size_t>(row.blankOutLast - 30), ' ');
    return text;
}

// Start and result are functions of the row, so that one list of cases serves rows with different
// limits and steps.
struct StepCase {
    const char* what;
    std::function<int32_t(const ExpectedRow&)> start;
    char key;  // '4' LEFT, '6' RIGHT
    std::function<int32_t(const ExpectedRow&)> expected;
};

// The lowest number the row's own field can hold: 32 bits for points, 16 bits for the rest.
// narrowMax is its counterpart at the top.
int32_t narrowMin(const ExpectedRow& r) {
    return r.wide ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int16_t>::min();
}
int32_t narrowMax(const ExpectedRow& r) {
    return r.wide ? std::numeric_limits<int32_t>::max() : std::numeric_limits<int16_t>::max();
}

// A key stops only at the limit it moves towards. LEFT never goes below the lower limit but steps
// down normally from above the upper one, and RIGHT mirrors this. For SPEED (5 to 200, step 5),
// 203 goes to 198 with LEFT and to 200 with RIGHT, while 2 goes to 7 with RIGHT and to 5 with
// LEFT. The last four cases start at the ends of the field's type, where adding or subtracting a
// step in that type would overflow; LEFT from -32768 must still give the lower limit.
const std::vector<StepCase>& stepCases() {
    static const std::vector<StepCase> cases = {
        {"LEFT one step above the lower limit", [](auto& r) { return r.lower + r.decreaseStep; },
         '4', [](auto& r) { return r.lower; }},
        {"LEFT at the lower limit", [](auto& r) { return r.lower; }, '4',
         [](auto& r) { return r.lower; }},
        {"RIGHT at the lower limit", [](auto& r) { return r.lower; }, '6',
         [](auto& r) { return r.lower + r.increaseStep; }},
        {"RIGHT one step below the upper limit", [](auto& r) { return r.upper - r.increaseStep; },
         '6', [](auto& r) { return r.upper; }},
        {"RIGHT at the upper limit", [](auto& r) { return r.upper; }, '6',
         [](auto& r) { return r.upper; }},
        {"LEFT at the upper limit", [](auto& r) { return r.upper; }, '4',
         [](auto& r) { return r.upper - r.decreaseStep; }},
        {"LEFT above the upper limit steps down", [](auto& r) { return r.upper + 3; }, '4',
         [](auto& r) { return r.upper + 3 - r.decreaseStep; }},
        {"RIGHT above the upper limit goes to it", [](auto& r) { return r.upper + 3; }, '6',
         [](auto& r) { return r.upper; }},
        {"RIGHT below the lower limit steps up", [](auto& r) { return r.lower - 3; }, '6',
         [](auto& r) { return r.lower - 3 + r.increaseStep; }},
        {"LEFT below the lower limit goes to it", [](auto& r) { return r.lower - 3; }, '4',
         [](auto& r) { return r.lower; }},
        {"RIGHT off the step grid stays off it", [](auto& r) { return r.lower + 2; }, '6',
         [](auto& r) { return std::min(r.lower + 2 + r.increaseStep, r.upper); }},
        {"LEFT from the lowest number the field holds", narrowMin, '4',
         [](auto& r) { return r.lower; }},
        {"RIGHT from the lowest number the field holds", narrowMin, '6',
         [](auto& r) { return narrowMin(r) + r.increaseStep; }},
        {"RIGHT from the highest number the field holds", narrowMax, '6',
         [](auto& r) { return r.upper; }},
        {"LEFT from the highest number the field holds", narrowMax, '4',
         [](auto& r) { return narrowMax(r) - r.decreaseStep; }},
    };
    return cases;
}

// Thirteen rows times fifteen cases, each a full run of its screen. The trace names the row, case
// and start, since the loops share one set of checks.
TEST(ValueRows, EveryRowStepsAndStopsAtItsLimits) {
    for (const ExpectedRow& row : expectedRows()) {
        for (const StepCase& c : stepCases()) {
            const int32_t start = c.start(row);
            const int32_t expected = c.expected(row);
            SCOPED_TRACE(testing::Message() << row.label << " " << c.what << ": " << start);
            const RowRun run = runOnRow(row, start, std::string(1, c.key));
            EXPECT_EQ(run.value, expected);
            const std::string shown = shownText(row, expected);
            // The blanks after the value can be checked only if the old and new texts both fit the
            // cleared width. LIVES clears 2 cells, so stepping from 32767 to 10 leaves old digits
            // after the new ones, and only the leading "10" is compared then.
            if (shown.size() <= static_cast<size_t>(row.blankOutLast - 30) &&
                shownText(row, start).size() <= static_cast<size_t>(row.blankOutLast - 30)) {
                EXPECT_EQ(run.shown.substr(0, static_cast<size_t>(row.blankOutLast - 30)),
                          padded(shown, row));
            } else {
                EXPECT_EQ(run.shown.substr(0, shown.size()), shown);
            }
        }
    }
}

// Repeats the rules with plain numbers, independent of the formulas in stepCases. Keys act one
// after another: LIVES from 5 with 6464644 runs 6, 5, 6, 5, 6, 5, 4. A step that would cross a
// limit stops on it: POINTS at 50 minus 100 gives 0, and SPEED at 198 plus 5 gives 200.
TEST(ValueRows, KnownSequences) {
    const auto& rows = expectedRows();
    const ExpectedRow& lives = rows[0];
    const ExpectedRow& points = rows[1];
    const ExpectedRow& speed = rows[3];
    const ExpectedRow& collision = rows[9];
    const ExpectedRow& pointsToOpponent = rows[8];
    struct Known {
        const ExpectedRow& row;
        int32_t start;
        const char* keys;
        int32_t value;
        // Trailing spaces count: they are the cells the redraw must have cleared after the digits.
        const char* shown;
    };
    const std::vector<Known> known = {
        {lives, 1, "66666666666", 10, "10"},
        {lives, 10, "444444444444", 1, "1 "},
        {lives, 5, "6464644", 4, "4 "},
        {points, 50, "4", 0, "0     "},
        {points, 50, "6", 150, "150   "},
        {points, 99800, "6666", 99900, "99900 "},
        {points, 99900, "4", 99800, "99800 "},
        {speed, 300, "4", 295, "295 "},
        {speed, 300, "6", 200, "200 "},
        {speed, 2, "6", 7, "7   "},
        {speed, 2, "4", 5, "5   "},
        {speed, 7, "66", 17, "17  "},
        {speed, 7, "4", 5, "5   "},
        {speed, 198, "6", 200, "200 "},
        {collision, 1, "6", 2, "OFF   "},
        {collision, 2, "6", 2, "OFF   "},
        {collision, 2, "4", 1, "ON    "},
        {collision, 0, "4", 1, "ON    "},
        {collision, 0, "6", 1, "ON    "},
        {collision, 1, "4", 1, "ON    "},
        {pointsToOpponent, 32600, "666", 32700, "32700 "},
    };
    for (const Known& k : known) {
        SCOPED_TRACE(testing::Message()
                     << k.row.label << " from " << k.start << " with " << k.keys);
        const RowRun run = runOnRow(k.row, k.start, k.keys);
        EXPECT_EQ(run.value, k.value);
        EXPECT_EQ(run.shown.substr(0, std::string(k.shown).size()), k.shown);
    }
}

// The top-left of every screen: heading, labels in black, marker and values in white.
TEST(ValueScreens, OpenWithHeadingLabelsValuesAndTheMarkerOnTheFirstRow) {
    struct Opening {
        Screen screen;
        const char* heading;
    };
    const std::vector<Opening> screens = {
        {Screen::StartValues, "\xC4\xC4\xC4\xC4\xC4\xC4 START VALUES \xC4\xC4\xC4\xC4\xC4\xC4"},
        {Screen::Options,
         "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4 OPTIONS \xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"},
        {Screen::WeaponCosts, "\xC4\xC4\xC4\xC4\xC4 COST OF WEAPONS \xC4\xC4\xC4\xC4\xC4"},
    };
    for (const Opening& o : screens) {
        SetupFixture f;
        GameSettings& s = f.state.records.settings;
        // The values are positional, so they follow the order in which GameSettings declares its
        // fields, which need not be the line order of the file. The checks below read them back
        // through fieldOf and hold for any order.
        s = {3, 20, 1000, 50, 10, 10, 100, 3, 0, 500, 500, 1000, 300};
        f.type("\x1b");
        ASSERT_EQ(f.runUntilHalt([&] { openScreen(f.state, o.screen); }), -1);
        const std::string heading = o.heading;
        EXPECT_EQ(windowText(f.machine, 7, 3, static_cast<int>(heading.size())), heading);
        EXPECT_EQ(windowCell(f.machine, 7, 3).attribute, kBlackOnGrey);
        // The help line belongs to the whole screen, not to the menu window, hence the screen
        // coordinates on row 25.
        EXPECT_EQ(
            screenText(f.machine, 1, 25, 77),
            "   UP/DOWN ARROWS = SELECT  \xB3  LEFT/RIGHT ARROWS = CHANGE                    ");
        EXPECT_EQ(screenCell(f.machine, 40, 25).attribute, attr(kBlack, kBrown));
        bool first = true;
        for (const ExpectedRow& row : expectedRows()) {
            if (row.screen != o.screen) {
                continue;
            }
            SCOPED_TRACE(row.label);
            const std::string label = row.label;
            EXPECT_EQ(windowText(f.machine, 7, row.windowRow, static_cast<int>(label.size())),
                      label);
            EXPECT_EQ(windowCell(f.machine, 7, row.windowRow).attribute, kBlackOnGrey);
            // Rows without the marker hold block 219 in light grey. A full block shows only its
            // foreground colour, so the cell blends into the grey panel although its background is
            // blue.
            EXPECT_EQ(windowCell(f.machine, 5, row.windowRow),
                      (TextCell{static_cast<uint8_t>(first ? '*' : 219),
                                first ? kWhiteOnGrey : attr(kLightGray, kBlue)}));
            const std::string shown = shownText(row, fieldOf(s, row));
            EXPECT_EQ(windowText(f.machine, 31, row.windowRow, static_cast<int>(shown.size())),
                      shown);
            EXPECT_EQ(windowCell(f.machine, 31, row.windowRow).attribute, kWhiteOnGrey);
            first = false;
        }
        // ESC must not remain in lastKey after the screen has closed; 219 has to stand there
        // instead.
        EXPECT_EQ(f.state.lastKey, 219);
    }
}

// Which window rows carry the marker after keys on the OPTIONS screen (rows 5 to 11).
std::vector<int> markerRowsAfter(Screen screen, const std::function<void(SetupFixture&)>& keys) {
    SetupFixture f;
    f.state.lastKey = 219;
    keys(f);
    f.type("\x1b");
    EXPECT_EQ(f.runUntilHalt([&] { openScreen(f.state, screen); }), -1);
    std::vector<int> rows;
    // Scans every row of the window, not just the expected one, so that a marker left behind on an
    // old row turns up as a second entry.
    for (int row = 1; row <= 14; ++row) {
        if (windowCell(f.machine, 5, row).character == '*') {
            rows.push_back(row);
        }
    }
    return rows;
}

TEST(ValueScreens, MarkerMovesWithDigitsCapitalsAndArrowsAndStopsAtTheEnds) {
    using Keys = std::function<void(SetupFixture&)>;
    struct Move {
        const char* what;
        Screen screen;
        Keys keys;
        int row;
    };
    // Captures only the pointer, which is fine for the string literals passed here because they
    // live as long as the program.
    const auto typed = [](const char* text) { return [text](SetupFixture& f) { f.type(text); }; };
    // An arrow arrives as 0 followed by its scan code, and 80 and 72 are also the character codes
    // of 'P' and 'H'. That is why those capitals move the marker while lower-case letters do
    // nothing. The marker stops at the ends and does not wrap: ten downs on the seven OPTIONS rows
    // end on row 11. Where rows are two lines apart, one press moves two lines, so "22H8" on START
    // VALUES visits 7, 9, 7 and 5.
    const std::vector<Move> moves = {
        {"nothing", Screen::Options, typed(""), 5},
        {"2", Screen::Options, typed("2"), 6},
        {"P", Screen::Options, typed("P"), 6},
        {"down arrow", Screen::Options, [](SetupFixture& f) { f.typeArrow(80); }, 6},
        {"p, h, k, m do nothing", Screen::Options, typed("phkm"), 5},
        {"ENTER and others do nothing", Screen::Options, typed("\r x\t"), 5},
        {"up on the first row", Screen::Options, typed("8H"), 5},
        {"down past the last row", Screen::Options, typed("2222222222"), 11},
        {"down then up", Screen::Options, typed("22228"), 8},
        {"up arrow", Screen::Options,
         [](SetupFixture& f) {
             f.type("222");
             f.typeArrow(72);
         },
         7},
        {"rows two apart", Screen::StartValues, typed("2"), 7},
        {"last of rows two apart", Screen::WeaponCosts, typed("2P2P"), 9},
        {"back to the first of rows two apart", Screen::StartValues, typed("22H8"), 5},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(m.what);
        EXPECT_EQ(markerRowsAfter(m.screen, m.keys), std::vector<int>{m.row});
    }
}

TEST(ValueScreens, LowerCaseLettersAndOtherKeysChangeNoValue) {
    SetupFixture f;
    f.state.records.settings.speed = 50;
    f.type("kmhp\rx ");
    f.type("\x1b");
    ASSERT_EQ(f.runUntilHalt([&] { editOptions(f.state); }), -1);
    EXPECT_EQ(f.state.records.settings.speed, 50);
    // No redraw took place: 0xDB is the panel's block 219, still standing right after the digits.
    // A redraw would have left spaces there.
    EXPECT_EQ(windowText(f.machine, 31, 5, 4), "50\xDB\xDB");
}

// Each arrow puts two codes in the queue, and the leading 0 must not count as a press of its own:
// 3 goes to 4, 5 and back to 4.
TEST(ValueScreens, ArrowsActOncePerPress) {
    SetupFixture f;
    f.state.records.settings.lives = 3;
    f.typeArrow(77);
    f.typeArrow(77);
    f.typeArrow(75);
    f.type("\x1b");
    ASSERT_EQ(f.runUntilHalt([&] { editStartValues(f.state); }), -1);
    EXPECT_EQ(f.state.records.settings.lives, 4);
}

TEST(ValueScreens, OnlyEscLeavesAndItIsConsumed) {
    SetupFixture f;
    f.type("\r");
    // ENTER does not close the screen, so the editor asks for another key and the host throws. A
    // plain call is used here because the exception is the expected result.
    EXPECT_THROW(editWeaponCosts(f.state), KeysExhausted);
    SetupFixture g;
    g.type("\x1b");
    ASSERT_EQ(g.runUntilHalt([&] { editWeaponCosts(g.state); }), -1);
    EXPECT_EQ(g.state.lastKey, 219);
    EXPECT_TRUE(g.machine.keyboard.empty());
}

TEST(ValueScreens, ReopeningShowsTheChangedValuesWithTheMarkerOnTop) {
    SetupFixture f;
    f.state.records.settings.mineCost = 500;
    f.state.records.settings.wallCost = 300;
    // The first visit takes "66" (500 to 700), "22" down to WALL, then "4" (300 to 200) and its
    // ESC. The second ESC is for the second visit, which must begin on the top row again.
    f.type("66");
    f.type("22");
    f.type("4\x1b");
    f.type("\x1b");
    ASSERT_EQ(f.runUntilHalt([&] {
        editWeaponCosts(f.state);
        editWeaponCosts(f.state);
    }),
              -1);
    EXPECT_EQ(f.state.records.settings.mineCost, 700);
    EXPECT_EQ(f.state.records.settings.wallCost, 200);
    EXPECT_EQ(windowText(f.machine, 31, 5, 3), "700");
    EXPECT_EQ(windowText(f.machine, 31, 9, 3), "200");
    EXPECT_EQ(windowCell(f.machine, 5, 5).character, '*');
    EXPECT_EQ(windowCell(f.machine, 5, 9).character, 219);
}

TEST(ValueScreens, BlankOutWipesTheLongerOldValue) {
    SetupFixture f;
    f.state.records.settings.mineCost = 10000;
    f.type("4\x1b");
    ASSERT_EQ(f.runUntilHalt([&] { editWeaponCosts(f.state); }), -1);
    EXPECT_EQ(f.state.records.settings.mineCost, 9900);
    // Read from column 30: a space, 9900 in columns 31 to 34, cleared cells up to 37, then an
    // untouched block in column 38. Without the clearing, the last 0 of 10000 would remain and the
    // value would read 99000.
    EXPECT_EQ(windowText(f.machine, 30, 5, 9), " 9900   \xDB");

    SetupFixture g;
    g.state.records.settings.incPointsBy = 100;
    // Three downs reach INC POINTS BY, then LEFT takes 100 to 50. This row clears only up to
    // column 36, so the block already returns in column 37.
    g.type("2224\x1b");
    ASSERT_EQ(g.runUntilHalt([&] { editOptions(g.state); }), -1);
    EXPECT_EQ(g.state.records.settings.incPointsBy, 50);
    EXPECT_EQ(windowText(g.machine, 30, 8, 8), " 50    \xDB");
}

// The three checks together allow just one value, 32700: it is a multiple of 100 within 16 bits,
// and the next step, 32800, would exceed 32767.
TEST(ValueRows, PointsToOpponentStaysWithinSixteenBitsOnItsStep) {
    EXPECT_EQ(kPointsToOpponentLimit % 100, 0);
    EXPECT_LE(kPointsToOpponentLimit + 0, std::numeric_limits<int16_t>::max());
    EXPECT_GT(kPointsToOpponentLimit + 100, std::numeric_limits<int16_t>::max());
}

}  // namespace
}  // namespace qx::test

namespace qx::test {
namespace {

// The sample setup file that ./run.sh puts into a new working folder.
TEST(SampleSetupFile, HoldsThirteenCrLfLinesWithEveryValueOnItsRowsStepsAndLimits) {
    // Binary mode keeps the CR LF pairs as they are on every platform. If the file cannot be
    // opened, the text is empty and the line count below fails.
    std::ifstream in(QX_SAMPLE_SETUP_FILE, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string text = bytes.str();
    int lines = 0;
    for (size_t start = 0; start < text.size(); ++lines) {
        const size_t end = text.find("\r\n", start);
        ASSERT_NE(end, std::string::npos) << "the last line has no CR LF";
        const std::string line = text.substr(start, end - start);
        ASSERT_FALSE(line.empty());
        // Converting to a number and back must give the same text, so a leading zero, a plus sign
        // or text after the number fails: "007" comes back as "7".
        EXPECT_EQ(std::to_string(std::stoi(line)), line) << "not in shortest decimal form";
        // Skips the CR and LF. The loop ends only when a line end was the last thing in the file,
        // because a line without one stops the test above.
        start = end + 2;
    }
    EXPECT_EQ(lines, 13);

    SetupFixture f;
    // The same bytes now go through the program's own reader, so that each value is checked in the
    // field it really lands in.
    f.folder.write("setup.qx1", text);
    GameSettings settings;
    ASSERT_EQ(f.runUntilHalt([&] { readSetupFile(f.machine, settings); }), -1);
    for (const ExpectedRow& row : expectedRows()) {
        SCOPED_TRACE(row.label);
        const int32_t value = fieldOf(settings, row);
        EXPECT_GE(value, row.lower);
        EXPECT_LE(value, row.upper);
        // The value must be reachable from the lower limit in whole steps. A SPEED of 52 would
        // leave (52 - 5) % 5 = 2 and fail.
        EXPECT_EQ((value - row.lower) % row.increaseStep, 0);
    }
}

}  // namespace
}  // namespace qx::test
