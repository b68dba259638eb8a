// A level continued in a second editor session looks and acts as the session that wrote it.
#include "editor/level_replay.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "dos/keyboard.h"
#include "dos/program_end.h"
#include "editor/editing_loop.h"
#include "editor/editor_session.h"
#include "editor/key_actions.h"
#include "graphics/vga.h"
#include "pc/machine.h"
#include "tests/editor/editor_test_host.h"
#include "tests/editor/editor_test_support.h"

namespace qx {
namespace {

using test::TempFolder;

// Used both for what a continuing session is told the file held and for comparing that with what a
// replay went through.
LevelBytes bytesOf(const std::string& text) {
    LevelBytes bytes;
    bytes.add(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    return bytes;
}

// One editor run in the test process on LEVEL.QX of its own folder.
struct EditorRun {
    explicit EditorRun(const std::filesystem::path& folder)
        : folder(folder), machine(host, {"level"}, folder), vga(machine), session(machine, vga) {
        // Set by hand, because the run goes straight to the editing screen.
        session.state.levelFileName = "LEVEL.QX";
    }

    // Opens the editing screen on the level file in the folder, continuing it.
    void continueLevel() {
        // Reads the file as it is now, so the bytes handed over match the disk and the check for a
        // changed file passes.
        const std::string bytes = test::readFile(folder / "LEVEL.QX");
        const LevelReading reading =
            readLevel(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
        // A failure leaves only this function; the test that called it goes on.
        ASSERT_TRUE(reading.problems.empty()) << reading.problems.front().message;
        // Must be set before the screen opens. Without it an existing level file is a reason to
        // halt and not something to continue.
        session.state.continued = ContinuedLevel{bytesOf(bytes)};
        // Also before opening, since the replay runs while the screen opens and its lines could
        // not be gathered afterwards.
        session.levelFile.keepReplayedLines();
        openEditingScreen(session);
    }

    // Acts on each key as the editing loop reads it; Q and ESC are not typed here.
    void type(const std::string& keys) {
        for (char key : keys) {
            machine.keyboard.pushCharacter(static_cast<uint8_t>(key));
        }
        while (!machine.keyboard.empty()) {
            readLastKey(session);
            // A key that would end the loop stops the typing here. The RefusedQ session does type
            // Q, but with no start position set, where Q must give Continue.
            ASSERT_EQ(actOnLastKey(session), LoopOutcome::Continue);
        }
    }

    // Gives -1 if leaveEditor returns, which no caller accepts as the exit code.
    int leave(LoopOutcome outcome) {
        try {
            leaveEditor(session, outcome);
        } catch (const ProgramHalt& end) {
            return end.exitCode;
        }
        return -1;
    }

    std::string levelFile() const { return test::readFile(folder / "LEVEL.QX"); }
    // A live view of the adapter's memory, not a snapshot: it changes with the next key typed.
    const std::array<uint8_t, kFrameBufferSize>& frame() const {
        return machine.adapter.frameBuffer;
    }

    // The order of these members matters: each is built from ones declared above it, and they are
    // destroyed in reverse, so the session goes before the machine and the host it uses.
    std::filesystem::path folder;
    test::EditorTestHost host;
    Machine machine;
    Vga vga;
    EditorSession session;
};

// The playfield and the tool bar below it: everything but the margins that the cursor
// markers are drawn in.
std::vector<uint8_t> playfieldAndToolBar(const std::array<uint8_t, kFrameBufferSize>& frame) {
    std::vector<uint8_t> pixels;
    for (int y = kPlayfieldTop; y < kScreenHeight; ++y) {
        // Rows of the playfield are cut to its width; the rows below it are taken whole.
        const int left = y <= kPlayfieldBottom ? kPlayfieldLeft : 0;
        const int right = y <= kPlayfieldBottom ? kPlayfieldRight : kScreenWidth - 1;
        const auto row = frame.begin() + y * kScreenWidth;
        // right is the last column wanted, while insert takes an end one past it.
        pixels.insert(pixels.end(), row + left, row + right + 1);
    }
    return pixels;
}

// Keys as the editing loop reads them: the arrows arrive as 'M' right, 'P' down, 'K' left
// and 'H' up.
using Session = test::EditingSession;

// times(3, "MP") gives "MPMPMP"; a count of 0 gives an empty string.
std::string times(int count, const std::string& keys) {
    std::string result;
    for (int i = 0; i < count; ++i) {
        result += keys;
    }
    return result;
}

// Seven colours in each of three sets, then black: 22 bricks. The cursor moves on after each brick
// and down after each set. The closing "0 " ends the keys on a placed brick, which the
// endsOnRecord of its row relies on.
std::string everyBrickKind() {
    std::string keys;
    for (const char set : std::string("abc")) {
        keys += set;
        for (char color = '1'; color <= '7'; ++color) {
            keys += std::string(1, color) + " M";
        }
        keys += "P";
    }
    return keys + "0 ";
}

class LevelReplay : public testing::TestWithParam<Session> {
  protected:
    LevelReplay() {
        test::installBackground(first.path());
        test::installBackground(second.path());
    }

    // The session's keys in a first run, its file continued in a second folder.
    void writeAndContinue() {
        openEditingScreen(original.session);
        original.type(GetParam().keys);
        // The first session is still open here, so every line it wrote must already be on disk and
        // not wait in a buffer.
        std::filesystem::copy_file(first / "LEVEL.QX", second / "LEVEL.QX");
        continued.continueLevel();
    }

    // The folders come before the runs because the runs are built with their paths.
    TempFolder first{"qxreplay-"};
    TempFolder second{"qxreplay-"};
    EditorRun original{first.path()};
    EditorRun continued{second.path()};
};

TEST_P(LevelReplay, ShowsTheScreenAndStateOfTheSessionThatWroteIt) {
    writeAndContinue();
    const std::string bytes = original.levelFile();
    // Replaying goes through the same actions as typing did, so the lines it would have written
    // must match the file it came from, byte for byte.
    EXPECT_EQ(continued.session.levelFile.replayed(), bytes) << "the same keys, the same lines";
    EXPECT_EQ(continued.session.levelFile.replayedBytes(), bytesOf(bytes));
    EXPECT_EQ(continued.levelFile(), bytes) << "continuing alone writes nothing";
    EXPECT_EQ(playfieldAndToolBar(continued.frame()), playfieldAndToolBar(original.frame()));
    EXPECT_EQ(continued.machine.adapter.dac, original.machine.adapter.dac);
    const EditorState& was = original.session.state;
    const EditorState& is = continued.session.state;
    EXPECT_EQ(is.editorMode, was.editorMode);
    EXPECT_EQ(is.currentBrickSet, was.currentBrickSet);
    EXPECT_EQ(is.currentBrickKind, was.currentBrickKind);
    EXPECT_EQ(is.noStartPositionYet, was.noStartPositionYet);
    // Moves after the last record leave no trace in the file, so for such sessions the cursor and
    // its markers may differ.
    if (GetParam().endsOnRecord) {
        EXPECT_EQ(is.cursorX, was.cursorX);
        EXPECT_EQ(is.cursorY, was.cursorY);
        EXPECT_EQ(continued.frame(), original.frame()) << "markers included";
    }
}

TEST_P(LevelReplay, MoreKeysAppendWhatTheFirstSessionWouldHaveWritten) {
    writeAndContinue();
    const std::string before = original.levelFile();
    // Goes through both modes: bricks, a colour, a start for player 1 facing s, another set, then
    // a start for player 2 facing w.
    const std::string more = "MP 5 ! sb P \"HK w";
    original.type(more);
    continued.type(more);
    const std::string after = continued.levelFile();
    // Makes sure the keys wrote something; otherwise the next line would compare the old bytes
    // with themselves.
    EXPECT_GT(after.size(), before.size());
    EXPECT_EQ(after.substr(0, before.size()), before) << "the old bytes stay as they were";
    // From the same cursor the same keys write the same lines; a cursor moved after the
    // last record is not in the file, so the new lines start from where that record put it.
    if (GetParam().endsOnRecord) {
        EXPECT_EQ(after, original.levelFile());
        EXPECT_EQ(continued.frame(), original.frame());
    }

    // For a level begun in this session the same outcome deletes the file; a continued one existed
    // before and has to survive.
    EXPECT_EQ(continued.leave(LoopOutcome::Abandon), 0);
    EXPECT_EQ(continued.levelFile(), before) << "ESC cuts the file back to its old bytes";
}

// The last value tells whether the cursor still stands where the last record put it. " MP!" has
// false, because a head holds no place and the move before it is lost. The long runs are meant to
// hit the edges: 300 steps exceed the 289 pixels from x 15 to 304, and 40 steps exceed the 28 grid
// steps from 15 to 295.
INSTANTIATE_TEST_SUITE_P(
    Table, LevelReplay,
    testing::Values(Session{"NothingButTheFirstLine", "", true},
                    Session{"TheExampleLevel", " M b3P !MMMPP e", true},
                    Session{"BricksOverBricks", " 2 3 c 4 0 b 5 c 7 ", true},
                    Session{"SetCOverOthers", " M 2M c 3 K 1 ", true},
                    Session{"ColourOneOfTheCurrentSet", "c3 1 M c b1 a1 ", true},
                    Session{"EveryBrickKind", everyBrickKind(), true},
                    Session{"UnfinishedStartAtTheEnd", " !", true},
                    Session{"UnfinishedStartAfterMoving", " MP!", false},
                    Session{"HeadThenColour", "!MMP3 ", true},
                    Session{"HeadThenColourAfterMoving",
                            "!" + times(12, "M") + times(13, "P") + "3 ", true},
                    Session{"HeadThenSetAfterMoving", "!" + times(7, "MP") + "c ", true},
                    Session{"TwoHeads", "!!MMP n", true},
                    Session{"PlayerTwoInTheFarCorner", "\"" + times(300, "MP") + " w", true},
                    Session{"SpaceDoesNothingAfterAStart", "! e  M a ", true},
                    Session{"RefusedQ", "QMQ ", true}, Session{"BlackBricks", "0 M 0P ", true},
                    Session{"EdgesOfTheGrid", times(40, "MP") + " " + times(40, "KH") + " ", true},
                    Session{"MovedAfterTheLastRecord", " MMPP", false},
                    Session{"MovedInStartPositionMode", " !MMPP", false},
                    Session{"KeysWithoutAction", " 89xhkpm", true}));

TEST(LevelReplayAppend, AFileThatChangedSinceItWasReadIsNotAppendedTo) {
    const std::string read = test::levelText({"#1", "15", "10"});
    const struct {
        std::string name;
        // What the disk holds by the time the screen opens. One case keeps the length and changes
        // only a digit, so comparing sizes would not be enough.
        std::string now;
    } cases[] = {
        {"LinesAdded", read + test::levelText({"25", "10"})},
        {"SameLengthOtherBrick", test::levelText({"#1", "25", "10"})},
        {"NoLongerALevel", test::levelText({"#1", "15", "1x"})},
        {"CutShort", test::levelText({"#1", "15"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder{"qxreplay-"};
        test::installBackground(folder.path());
        test::writeFile(folder / "LEVEL.QX", c.now);
        EditorRun run(folder.path());
        // Set directly and not through continueLevel, which would read the changed file and so
        // hide the difference.
        run.session.state.continued = ContinuedLevel{bytesOf(read)};
        try {
            openEditingScreen(run.session);
            ADD_FAILURE() << "the editing screen opened on a file that changed";
        } catch (const ProgramHalt& end) {
            EXPECT_EQ(end.exitCode, 65);
        }
        // The file must be left just as it was found: not appended to, cut back or deleted.
        EXPECT_EQ(run.levelFile(), c.now);
        // back() on an empty list is undefined, so the test stops here if no message was shown.
        ASSERT_FALSE(run.host.messages.empty());
        EXPECT_EQ(run.host.messages.back().text,
                  "ERROR: FILE \"LEVEL.QX\" CHANGED WHILE IT WAS READ !");
    }
}

}  // namespace
}  // namespace qx
