/*
 * Types keys into an open editing session and checks what they write to the level file, how they
 * change the editor's state and what they show on screen. Keys are queued on the machine's
 * keyboard, then taken one at a time by readLastKey and carried out by actOnLastKey, as in the
 * editing loop. A table covers the written lines and the final state; separate tests compare frame
 * buffers and measure pauses on a virtual clock. Sessions start in edit mode at (15, 10) with
 * brick kind A1 and "#1" already written.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "editor/cursor.h"
#include "editor/key_actions.h"
#include "tests/editor/editor_session_fixture.h"

namespace qx {
namespace {

using test::extendedKey;
using test::levelText;

// The editing screen is open (the level file holds "#1"); keys are typed one by one, as the
// editing loop reads them.
class KeyTableTest : public test::EditorSessionTest {
  protected:
    // Opening the screen writes the first line, "#1" with CR LF. Those four bytes are what
    // linesAfterFirst cuts off, so a change to the opening record breaks each test that uses it.
    KeyTableTest() { openEditingScreen(session); }

    // Acts on each typed key in turn, until the keys run out or a key ends the loop.
    std::optional<LoopOutcome> type(const std::string& keys) {
        // The whole script is queued before the first key is acted on, so an action that reads
        // further keys itself, such as the wait for a direction letter, finds them there.
        for (char key : keys) {
            machine.keyboard.pushCharacter(static_cast<uint8_t>(key));
        }
        while (!machine.keyboard.empty()) {
            readLastKey(session);
            const LoopOutcome outcome = actOnLastKey(session);
            if (outcome != LoopOutcome::Continue) {
                // Keys behind the one that ends the loop stay in the queue.
                return outcome;
            }
        }
        // An empty result means that the keys ran out with the loop still going, which no
        // LoopOutcome value expresses.
        return std::nullopt;
    }

    // The lines written after the first, "#1".
    std::string linesAfterFirst() const { return levelFileText().substr(4); }
};

// One row of the key table: the keys to type, the lines they must add to the level file and the
// state they must leave. The lines omit both the opening "#1" and the CR LF ends.
struct KeyCase {
    std::string name;
    std::string keys;
    std::vector<std::string> lines;
    EditorMode mode;
    int16_t cursorX;
    int16_t cursorY;
    // Empty once a start position is complete. SPACE then places nothing until a colour, set or
    // black key picks a kind again.
    std::optional<BrickKind> kind;
    // Kept apart from the kind because it outlives it: the set stays when the kind is black or
    // empty, so "b04" gives #11, #0 and then #14.
    BrickSet set;
};

// Parameterised tests name their case by its name alone.
void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

const BrickKind A1 = BrickKind::of(BrickSet::A, 1);
constexpr EditorMode kEdit = EditorMode::Edit;
constexpr EditorMode kStart = EditorMode::StartPosition;

std::string repeated(const std::string& keys, int count) {
    std::string result;
    for (int i = 0; i < count; ++i) {
        result += keys;
    }
    return result;
}

// In the expected lines "#" and a number is a brick kind: 1 to 7 for set A, 11 to 17 for B, 21 to
// 27 for C and 0 for black. A placed brick adds x and y on two lines. A start position adds "$"
// with the player when it is begun, then x, y and the direction letter when it is finished, so one
// broken off leaves just its "$" line.
std::vector<KeyCase> keyCases() {
    using S = BrickSet;
    const auto kind = [](S set, int color) { return BrickKind::of(set, color); };
    // An extended key arrives as 0 and then its code, and the codes of the arrows, 77, 80, 75 and
    // 72, are also the characters M, P, K and H. The rows therefore use those capitals as short
    // arrow keys; the lower-case letters do nothing.
    const std::string right = extendedKey(77), down = extendedKey(80);
    // Edit mode moves by cells of 10 from (15, 10) to (295, 170), start position mode by single
    // pixels up to (304, 179). Going back to edit mode puts the cursor on the corner of its cell.
    // For "MP!MMMPPK e", MP leads to (25, 20), MMM and PP to (28, 22) and K to (27, 22), which is
    // written; the cursor then returns to (25, 20).
    return {
        {"BlackBrick", "0", {"#0"}, kEdit, 15, 10, BrickKind::black(), S::A},
        {"BlackKeepsTheSet", "b04", {"#11", "#0", "#14"}, kEdit, 15, 10, kind(S::B, 4), S::B},
        {"BlackEndsStartPosition", "!M0", {"$1", "#0"}, kEdit, 15, 10, BrickKind::black(), S::A},
        {"SetA", "aA", {"#1", "#1"}, kEdit, 15, 10, A1, S::A},
        {"SetB", "bB", {"#11", "#11"}, kEdit, 15, 10, kind(S::B, 1), S::B},
        {"SetC", "cC", {"#21", "#21"}, kEdit, 15, 10, kind(S::C, 1), S::C},
        {"SetEndsStartPosition",
         "!" + repeated("M", 11) + "Pb",
         {"$1", "#11"},
         kEdit,
         25,
         10,
         kind(S::B, 1),
         S::B},
        {"ColorsOfSetA",
         "1234567",
         {"#1", "#2", "#3", "#4", "#5", "#6", "#7"},
         kEdit,
         15,
         10,
         kind(S::A, 7),
         S::A},
        {"ColorsOfSetB",
         "b1234567",
         {"#11", "#11", "#12", "#13", "#14", "#15", "#16", "#17"},
         kEdit,
         15,
         10,
         kind(S::B, 7),
         S::B},
        {"SameColorAgain",
         "c333",
         {"#21", "#23", "#23", "#23"},
         kEdit,
         15,
         10,
         kind(S::C, 3),
         S::C},
        {"ColorEndsStartPosition", "\"MMP7", {"$2", "#7"}, kEdit, 15, 10, kind(S::A, 7), S::A},
        {"KeysWithoutAction", "89xhkpm", {}, kEdit, 15, 10, A1, S::A},
        {"PlayerOneHeadTwice", "!!", {"$1", "$1"}, kStart, 15, 10, std::nullopt, S::A},
        {"PlayerTwoHead", "M\"", {"$2"}, kStart, 25, 10, std::nullopt, S::A},
        // SHIFT+2 gives "@" on a US keyboard; it starts player two's position as "\"" does.
        {"PlayerTwoHeadAtSign", "M@", {"$2"}, kStart, 25, 10, std::nullopt, S::A},
        {"PlayerTwoStartPositionAtSign",
         "@M w",
         {"$2", "16", "10", "w"},
         kEdit,
         15,
         10,
         std::nullopt,
         S::A},
        {"StartPositionAtTheFirstCell",
         "! n",
         {"$1", "15", "10", "n"},
         kEdit,
         15,
         10,
         std::nullopt,
         S::A},
        {"OnlyLowerCaseDirectionsEndTheWait",
         "! NSEWqQ\x1b"
         "0b!\"x s",
         {"$1", "15", "10", "s"},
         kEdit,
         15,
         10,
         std::nullopt,
         S::A},
        {"NoBrickAfterAStartPosition",
         "PM! e  ",
         {"$1", "25", "20", "e"},
         kEdit,
         25,
         20,
         std::nullopt,
         S::A},
        {"AKindAgainAfterAStartPosition",
         "! e3 ",
         {"$1", "15", "10", "e", "#3", "15", "10"},
         kEdit,
         15,
         10,
         kind(S::A, 3),
         S::A},
        {"BricksAtTheCursor",
         " M  P ",
         {"15", "10", "25", "10", "25", "10", "25", "20"},
         kEdit,
         25,
         20,
         A1,
         S::A},
        {"BlackBrickPlaced", "0 ", {"#0", "15", "10"}, kEdit, 15, 10, BrickKind::black(), S::A},
        {"FarthestCell", repeated("MP", 40) + " ", {"295", "170"}, kEdit, 295, 170, A1, S::A},
        {"EditStaysOnTheGrid", repeated("KH", 3) + " ", {"15", "10"}, kEdit, 15, 10, A1, S::A},
        {"PixelStepsUpToTheFarCorner",
         "!" + repeated("M", 300) + repeated("P", 300) + " w",
         {"$1", "304", "179", "w"},
         kEdit,
         295,
         170,
         std::nullopt,
         S::A},
        {"PixelStepsHeldAtTheNearCorner",
         "!" + repeated("KH", 5) + " s",
         {"$1", "15", "10", "s"},
         kEdit,
         15,
         10,
         std::nullopt,
         S::A},
        {"PixelStepsBothWays",
         "MP!MMMPPK e",
         {"$1", "27", "22", "e"},
         kEdit,
         25,
         20,
         std::nullopt,
         S::A},
        {"ArrowKeys",
         right + down + " " + extendedKey(75) + extendedKey(72) + " ",
         {"25", "20", "15", "10"},
         kEdit,
         15,
         10,
         A1,
         S::A},
        {"FunctionKeysSevenToNine",
         extendedKey(65) + extendedKey(66) + extendedKey(67),
         {"#1", "#11", "#21"},
         kEdit,
         15,
         10,
         kind(S::C, 1),
         S::C},
        // F6 gives 0 then 64, the code of "@": the DOS editor ignored it, so it stays a key
        // of no action, also while it waits in the last key, and a typed "@" after it still
        // acts.
        {"FunctionKeySixIsNotTheAtSign",
         extendedKey(64) + " " + right + " ",
         {"15", "10", "25", "10"},
         kEdit,
         25,
         10,
         A1,
         S::A},
        {"AtSignAfterFunctionKeySix",
         extendedKey(64) + "@ n",
         {"$2", "15", "10", "n"},
         kEdit,
         15,
         10,
         std::nullopt,
         S::A},
        {"LevelExample",
         " " + right + " b3" + down + " !" + repeated(right, 3) + repeated(down, 2) + " e",
         {"15", "10", "25", "10", "#11", "#13", "25", "20", "$1", "28", "22", "e"},
         kEdit,
         25,
         20,
         std::nullopt,
         S::B},
    };
}

class KeyTableCaseTest : public KeyTableTest, public testing::WithParamInterface<KeyCase> {};

TEST_P(KeyTableCaseTest, WritesItsLinesAndLeavesTheState) {
    const KeyCase& c = GetParam();
    // No row may end the loop, so scripts with a quit or escape key that takes effect do not
    // belong in the table. The ones in the direction wait row are swallowed by the wait.
    EXPECT_EQ(type(c.keys), std::nullopt);
    EXPECT_EQ(linesAfterFirst(), levelText(c.lines));
    const EditorState& state = session.state;
    EXPECT_EQ(state.editorMode, c.mode);
    EXPECT_EQ(state.cursorX, c.cursorX);
    EXPECT_EQ(state.cursorY, c.cursorY);
    EXPECT_EQ(state.currentBrickKind, c.kind);
    EXPECT_EQ(state.currentBrickSet, c.set);
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyTableCaseTest, testing::ValuesIn(keyCases()),
                         [](const testing::TestParamInfo<KeyCase>& info) {
                             // The name becomes part of the test's name, so it must be unique in
                             // the table and hold only letters and digits, with no spaces or
                             // punctuation.
                             return info.param.name;
                         });

TEST_F(KeyTableTest, EachKeyActsOnce) {
    type("3");
    EXPECT_EQ(session.state.lastKey, kConsumedKey);
    // The loop tests lastKey on every pass; a consumed key matches nothing.
    for (int pass = 0; pass < 5; ++pass) {
        EXPECT_EQ(actOnLastKey(session), LoopOutcome::Continue);
    }
    EXPECT_EQ(linesAfterFirst(), levelText({"#3"}));
}

// BACKSPACE names what it took back, for the title: each kind of record the editor writes.
TEST_F(KeyTableTest, UndoNamesTheRecordItTookBack) {
    // The cases share one session, so each starts from what the undo before it left. The second
    // relies on that: a space writes a brick only while there is a current kind.
    const struct {
        std::string keys;
        std::string name;
    } cases[] = {
        {"3", "brick kind A3"},
        {" ", "brick at (15, 10)"},
        {"!", "start of player 1 begun"},
        {"! n", "start position of player 1"},
        {"\" e", "start position of player 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        type(c.keys + "\b");
        EXPECT_EQ(session.state.lastUndone, c.name);
    }
}

TEST_F(KeyTableTest, ACharacterOfNoKeyStaysInLastKey) {
    type("x");
    EXPECT_EQ(session.state.lastKey, 'x');
    // Built by count because the literal "\0" would convert to an empty string and no key would be
    // typed.
    type(std::string(1, '\0'));
    EXPECT_EQ(session.state.lastKey, 0);
}

TEST_F(KeyTableTest, OpeningScreenShowsStatusMarkersAndSetA) {
    EXPECT_EQ(levelFileText(), levelText({"#1"}));
    EXPECT_TRUE(statusShows(Picture::StatusEdit));
    EXPECT_TRUE(currentSlotShows(Picture::BrickA1));
    for (int color = 1; color <= 7; ++color) {
        EXPECT_TRUE(colorSlotShows(color, brickPicture(0, color))) << color;
    }
    Adapter expected;
    // The expected picture is the actual frame with the markers drawn once more. If they already
    // stand at the cursor, drawing them changes nothing and both frames are equal; a missing or
    // misplaced marker makes them differ.
    expected.frameBuffer = frame();
    drawGridColumnMarker(expected, session.state);
    drawGridRowMarker(expected, session.state);
    EXPECT_TRUE(expected.frameBuffer == frame()) << "the grid markers stand at (15, 10)";
    EXPECT_EQ(machine.adapter.mode, kGraphicsMode);
}

TEST_F(KeyTableTest, AColorShowsInTheCurrentSlotOnly) {
    type("b7");
    EXPECT_TRUE(currentSlotShows(Picture::BrickB7));
    for (int color = 1; color <= 7; ++color) {
        EXPECT_TRUE(colorSlotShows(color, brickPicture(1, color))) << color;
    }
    // Choosing a set also goes back to its first colour, so the slot shows A1 and not A7.
    type("a");
    EXPECT_TRUE(currentSlotShows(Picture::BrickA1));
    for (int color = 1; color <= 7; ++color) {
        EXPECT_TRUE(colorSlotShows(color, brickPicture(0, color))) << color;
    }
}

TEST_F(KeyTableTest, SetCIsDrawnOnClearedSlots) {
    type("c");
    EXPECT_TRUE(currentSlotShows(Picture::BrickC1));
    for (int color = 1; color <= 7; ++color) {
        EXPECT_TRUE(colorSlotShows(color, brickPicture(2, color))) << color;
    }
    EXPECT_TRUE(statusShows(Picture::StatusEdit));
}

TEST_F(KeyTableTest, BlackBrickClearsTheSlotAndPlacesBrickBlack) {
    // Black has two pictures: the current slot is shown blank, while a brick placed on the field
    // is drawn with BrickBlack.
    type("0");
    EXPECT_TRUE(currentSlotShows(Picture::BrickBlank));
    type("MP ");
    EXPECT_TRUE(brickAt(Picture::BrickBlack, 25, 20));
}

TEST_F(KeyTableTest, SpaceDrawsTheCurrentKindAtTheCursor) {
    // From (15, 10), two steps down and one to the right lead to (25, 30).
    type("b5PPM ");
    EXPECT_TRUE(brickAt(Picture::BrickB5, 25, 30));
}

TEST_F(KeyTableTest, StartPositionShowsItsStatusAndFineMarkers) {
    type("M");
    Adapter expected;
    // The frame has to be saved before "!" is typed. The changes the key should make are then
    // applied to the copy by hand, so the final comparison also catches any other pixel the key
    // touched.
    expected.frameBuffer = frame();
    type("!");
    EXPECT_TRUE(statusShows(Picture::StatusStartPosition));
    EXPECT_TRUE(currentSlotShows(Picture::BrickA1)) << "the slot keeps its picture for now";
    // The grid markers give way to the fine ones at the same cursor.
    eraseGridColumnMarker(expected, session.state);
    eraseGridRowMarker(expected, session.state);
    drawFineColumnMarker(expected, session.state);
    drawFineRowMarker(expected, session.state);
    drawPcxImage(150, 185, pictureData(Picture::StatusStartPosition), expected.frameBuffer);
    EXPECT_TRUE(expected.frameBuffer == frame());

    // Finishing the position leaves no current kind, hence the blank slot, and clears the flag
    // that makes Q refuse to save.
    type("MP n");
    EXPECT_TRUE(statusShows(Picture::StatusEdit));
    EXPECT_TRUE(currentSlotShows(Picture::BrickBlank));
    EXPECT_FALSE(session.state.noStartPositionYet);
}

TEST_F(KeyTableTest, DirectionWaitShowsSetDirectionUntilTheLetterComes) {
    // While the wait polls, other keys arrive first and the letter last.
    int testsWhileWaiting = 0;
    // The wait runs inside actOnLastKey, after type has run out of keys, so only this hook can
    // feed it. It must queue a key at each test of an empty keyboard, since the host requests a
    // break when none is there.
    host.onKeyboardTested = [&](Machine& m) {
        if (m.keyboard.empty() && statusShows(Picture::StatusSetDirection)) {
            ++testsWhileWaiting;
            // The first two tests get "N", which the wait ignores, and the third gets "n", which
            // ends it; hence the count of 3 below.
            m.keyboard.pushCharacter(testsWhileWaiting < 3 ? 'N' : 'n');
        }
    };
    type("! ");
    EXPECT_EQ(testsWhileWaiting, 3);
    EXPECT_EQ(linesAfterFirst(), levelText({"$1", "15", "10", "n"}));
    EXPECT_TRUE(statusShows(Picture::StatusEdit));
}

// How long each status picture stayed on screen while time passed.
struct StatusTimes {
    uint64_t noStartPosNs = 0;
    uint64_t savingNs = 0;
};

class QuitKeyTest : public KeyTableTest {
  protected:
    QuitKeyTest() {
        // Set after the base constructor has opened the screen, so time spent on opening is not
        // counted. The host calls it before moving the clock, while the picture that was up during
        // the interval is still in the frame.
        host.onTimePasses = [this](const Machine&, uint64_t elapsedNs) {
            if (statusShows(Picture::StatusNoStartPos)) {
                times.noStartPosNs += elapsedNs;
            }
            if (statusShows(Picture::StatusSaving)) {
                times.savingNs += elapsedNs;
            }
        };
    }
    StatusTimes times;
};

TEST_F(QuitKeyTest, QBeforeAStartPositionIsRefusedForOneAndAHalfSeconds) {
    // 81 is the character code of Q, so the extended key with that code must act like the typed
    // letter.
    for (const std::string& key : {std::string("Q"), std::string("q"), extendedKey(81)}) {
        // Without the reset the second key would find the sum of two pauses, 3 seconds.
        times = {};
        EXPECT_EQ(type(key), std::nullopt);
        EXPECT_EQ(times.noStartPosNs, 1'500'000'000u);
        EXPECT_TRUE(statusShows(Picture::StatusEdit));
        EXPECT_EQ(session.state.lastKey, kConsumedKey);
    }
    EXPECT_EQ(levelFileText(), levelText({"#1"}));
}

TEST_F(QuitKeyTest, RefusedQReturnsToTheStartPositionStatus) {
    type("!M");
    type("Q");
    EXPECT_EQ(times.noStartPosNs, 1'500'000'000u);
    EXPECT_TRUE(statusShows(Picture::StatusStartPosition));
    EXPECT_EQ(session.state.editorMode, EditorMode::StartPosition);
    // The refusal leaves the mode alone, so the cursor keeps its pixel position 16 and is not put
    // back to the cell at 15.
    EXPECT_EQ(session.state.cursorX, 16);
}

TEST_F(QuitKeyTest, QAfterAStartPositionSavesAfterSevenTenthsOfASecond) {
    // One finished start position is enough to save. The second, begun by "!" and never finished,
    // does not prevent it and leaves its "$1" as the last line.
    EXPECT_EQ(type("\" wPP!Q"), LoopOutcome::Save);
    EXPECT_EQ(times.noStartPosNs, 0u);
    EXPECT_EQ(times.savingNs, 700'000'000u);
    EXPECT_EQ(session.state.lastKey, 'Q') << "a key that ends the loop is not consumed";
    EXPECT_EQ(linesAfterFirst(), levelText({"$2", "15", "10", "w", "$1"}));
}

TEST_F(QuitKeyTest, EscapeAbandonsAtOnce) {
    EXPECT_EQ(type("  \x1b"), LoopOutcome::Abandon);
    EXPECT_EQ(times.noStartPosNs + times.savingNs, 0u);
    // Both bricks were written as their keys were handled, even though they share a cell, and
    // giving up the session does not remove them at this point.
    EXPECT_EQ(linesAfterFirst(), levelText({"15", "10", "15", "10"}));
}

TEST_F(QuitKeyTest, KeysWaitingDuringThePauseAreHandledAfterIt) {
    // Q is refused because the start position comes only after it. The keys queued behind it must
    // survive the pause, so the pause may neither read nor clear the keyboard.
    EXPECT_EQ(type("Q! n"), std::nullopt);
    EXPECT_EQ(linesAfterFirst(), levelText({"$1", "15", "10", "n"}));
}

}  // namespace
}  // namespace qx
