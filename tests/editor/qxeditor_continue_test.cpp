// qxeditor --continue NAME, run headless as a person would run it: sessions whose level
// files are continued, with and without more keys, and the files it refuses.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/editor/editor_test_support.h"
#include "tests/support/program_run.h"

namespace qx {
namespace {

using test::levelText;
using test::readFile;
using test::TempFolder;

// Runs the qxeditor program with scripted keys and judges it by what it leaves behind: the exit
// code, the error output, the bytes of the level file and the screen snapshots. A test lets the
// editor or writeFile make CASTLE.QX in a folder of its own, runs the program with --continue, and
// compares the results, often with those of one unbroken session. Exit code 0 means the session
// was ended by Q or ESC, and 255 that the keys ran out while it was still open; 2, 5 and 65 are
// refusals. Snapshots of all runs share one folder, so one must be read before a later run takes
// another of the same name.
constexpr int kWidth = 320;

// Gives each test fresh folders and the helpers to run the program in them and read its snapshots.
class QxeditorContinueTest : public testing::Test {
  protected:
    // Both folders get the background because a run may start in either; aux only receives output.
    // The folders are members with initializers, so they exist before this body runs.
    QxeditorContinueTest() {
        test::installBackground(work.path());
        test::installBackground(other.path());
    }

    test::ProgramResult run(const std::vector<std::string>& words, const std::string& script,
                            const std::filesystem::path& folder) {
        test::ProgramResult result =
            test::runHeadless("qxeditor", words, script, folder, aux.path());
        // EXPECT and not ASSERT, because ASSERT can only be used in functions that return void;
        // the caller still gets the result and can check it.
        EXPECT_NE(result.exitCode, -1) << "could not run qxeditor";
        return result;
    }
    test::ProgramResult run(const std::vector<std::string>& words, const std::string& script) {
        return run(words, script, work.path());
    }

    std::string shot(const std::string& file) const { return readFile(aux / "shots" / file); }

    // Row 1 to 25 of a text snapshot's characters or attributes.
    std::string shotRow(const std::string& file, int row) const {
        // The loop condition does the reading: for row 3 it reads three lines and leaves the third
        // in line. The counter is tested first, so no further line is taken.
        std::istringstream lines(shot(file));
        std::string line;
        for (int i = 0; i < row && std::getline(lines, line); ++i) {
        }
        return line;
    }

    // Where the sessions that are continued run.
    TempFolder work{"qxcontinue-"};
    // For the session compared with them, so that both can have a CASTLE.QX.
    TempFolder other{"qxcontinue-"};
    // Receives the shots folder, which keeps snapshots away from the level files.
    TempFolder aux{"qxcontinue-"};
};

// A short level that Q accepts: the opening brick code and one complete start position, with no
// brick.
std::string kept() {
    return levelText({"#1", "$1", "15", "10", "n"});
}

std::string padded(std::string text) {
    // Rows of a text snapshot are 80 characters wide and filled with blanks, so an expected text
    // has to be filled up before it can be compared with a whole row.
    text.resize(80, ' ');
    return text;
}

// The playfield and the tool bar of a frame-buffer snapshot: all but the marker margins.
std::string playfieldAndToolBar(const std::string& vga) {
    std::string pixels;
    // Rows 10 to 179 count from column 15 to 304, which is 290 pixels, and rows 180 to 199 in full
    // width. The rows above 10 and the columns beside the playfield are left out because the
    // markers move there.
    for (int y = 10; y < 200; ++y) {
        const int left = y < 180 ? 15 : 0;
        const int right = y < 180 ? 304 : kWidth - 1;
        // A snapshot has one byte for each pixel, row after row: row 10 begins at 10 * 320 + 15 =
        // 3215. Since right is itself included, the length is one more than the difference.
        pixels += vga.substr(static_cast<size_t>(y * kWidth + left), right - left + 1);
    }
    return pixels;
}

using Session = test::EditingSession;

// The fixture is shared with the plain TEST_F tests, so the parameter is mixed in through
// WithParamInterface instead of TestWithParam.
class ContinuedSessions : public QxeditorContinueTest,
                          public testing::WithParamInterface<Session> {};

TEST_P(ContinuedSessions, ShowTheScreenTheSessionLeft) {
    // The first <Enter> leaves the help screen. The keys end without Q or ESC, so the program
    // stops with the level still open and the records written so far stay in the file.
    const test::ProgramResult first = run({"castle"}, "<Enter>" + GetParam().keys + "<Shot last>");
    ASSERT_EQ(first.exitCode, 255) << "editing when the keys ran out: " << first.err;
    // Taken before the second run, which works on the same file.
    const std::string bytes = readFile(work / "CASTLE.QX");
    const std::string last = shot("last.vga");
    const std::string lastColors = shot("last.dac");

    const test::ProgramResult again = run({"--continue", "castle"}, "<Enter><Shot again>");
    EXPECT_EQ(again.exitCode, 255) << again.err;
    EXPECT_EQ(readFile(work / "CASTLE.QX"), bytes) << "continuing alone changes nothing";
    ASSERT_EQ(shot("again.vga").size(), last.size());
    // Holds for every session, because the file tells which bricks and tool bar to draw. It does
    // not tell where the cursor went after the last record, so the markers are compared only for
    // sessions that end on a record.
    EXPECT_EQ(playfieldAndToolBar(shot("again.vga")), playfieldAndToolBar(last));
    EXPECT_EQ(shot("again.dac"), lastColors);
    if (GetParam().endsOnRecord) {
        EXPECT_EQ(shot("again.vga"), last) << "the markers stand where the last record put them";
    }
}

TEST_P(ContinuedSessions, AppendWhatAFreshSessionWouldHaveWritten) {
    // Places bricks, changes colour and set, and sets a start position. That last part is needed
    // in every row, since the Q that follows is refused without one.
    const std::string more = "<Right><Down><Space>5<Space>!<Right><Space>sc<Down><Space>";
    const test::ProgramResult whole =
        run({"castle"}, "<Enter>" + GetParam().keys + more + "<Shot before>Q", other.path());
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    // Read now because the continued run below writes a before.vga too.
    const std::string wholeScreen = shot("before.vga");

    ASSERT_EQ(run({"castle"}, "<Enter>" + GetParam().keys).exitCode, 255);
    const std::string old = readFile(work / "CASTLE.QX");
    const test::ProgramResult continued =
        run({"--continue", "castle"}, "<Enter>" + more + "<Shot before>Q");
    ASSERT_EQ(continued.exitCode, 0) << continued.err;
    const std::string now = readFile(work / "CASTLE.QX");
    // The old content must be an exact prefix of the new, whatever the session ended on.
    EXPECT_EQ(now.substr(0, old.size()), old) << "the old bytes are never rewritten";
    // The keys in more move relative to the cursor. If the first session moved on after its last
    // record, the continued one starts from another place and writes other positions, so the files
    // can only be equal when it did not.
    if (GetParam().endsOnRecord) {
        EXPECT_EQ(now, readFile(other / "CASTLE.QX"));
        EXPECT_EQ(shot("before.vga"), wholeScreen);
    }

    // Adds bricks and a start position first, so that ESC has something to take back.
    const test::ProgramResult abandoned =
        run({"--continue", "castle"}, "<Enter><Space><Right><Space>!<Space>n<Esc>");
    EXPECT_EQ(abandoned.exitCode, 0) << abandoned.err;
    EXPECT_EQ(readFile(work / "CASTLE.QX"), now) << "ESC leaves exactly the bytes it found";
}

// The last value says whether the cursor still stands on the last record. It is false for the
// final two rows, which move on after a head line or after a brick.
INSTANTIATE_TEST_SUITE_P(
    Table, ContinuedSessions,
    testing::Values(
        Session{"TheExampleLevel", "<Space><Right><Space>b3<Down><Space>!<Right*3><Down*2><Space>e",
                true},
        Session{"SetC", "c<Space>3<Right><Space>1<Down><Space>0<Space>", true},
        Session{"BricksOverBricks", "<Space>b<Space>c5<Space>2<Space>0<Space>", true},
        Session{"TwoPlayers",
                "!<Space>n\"<Right*40><Down*33><Space>w2<Space><Right*40><Down*40><Space>", true},
        Session{"UnfinishedStart", "<Space>b!<Right*4>", false},
        Session{"MovedAfterTheLastBrick", "<Space><Right*3><Down*2>", false}));

TEST_F(QxeditorContinueTest, TheHelpScreenSaysTheLevelIsContinued) {
    test::writeFile(work / "CASTLE.QX", levelText({"#1"}));
    // The snapshot comes before <Enter>, while the help screen is still up.
    const test::ProgramResult result = run({"--continue", "castle"}, "<Shot help><Enter><Esc>");
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(shotRow("help.txt", 3), padded(" FILE: CASTLE.QX (CONTINUED)"));
    std::string attributes;
    for (int column = 0; column < 80; ++column) {
        // The text of the row is 28 characters long and shown in 0F, the blanks behind it in 07.
        // Each cell takes two hexadecimal digits, so a row of the attribute snapshot has 160
        // characters.
        attributes += column < 28 ? "0F" : "07";
    }
    EXPECT_EQ(shotRow("help.attr", 3), attributes);
    EXPECT_EQ(shotRow("help.txt", 5), padded(" KEYS:"));
    EXPECT_EQ(readFile(work / "CASTLE.QX"), levelText({"#1"}));
}

TEST_F(QxeditorContinueTest, QKeepsTheLevelOnlyWithAStartPositionOldOrNew) {
    test::writeFile(work / "CASTLE.QX", levelText({"#1", "15", "10"}));
    // After the refusal the session goes on until the keys run out, hence 255 and not 0.
    EXPECT_EQ(run({"--continue", "castle"}, "<Enter>Q").exitCode, 255) << "Q is refused";
    EXPECT_EQ(readFile(work / "CASTLE.QX"), levelText({"#1", "15", "10"}));

    // The cursor starts on the last record, the brick at (15, 10), so the start position gets that
    // place without any move.
    EXPECT_EQ(run({"--continue", "castle"}, "<Enter>!<Space>wQ").exitCode, 0);
    // Hides the function kept within this test; this level also has a brick.
    const std::string kept = levelText({"#1", "15", "10", "$1", "15", "10", "w"});
    EXPECT_EQ(readFile(work / "CASTLE.QX"), kept);

    EXPECT_EQ(run({"--continue", "castle"}, "<Enter>Q").exitCode, 0)
        << "the start position in the old lines counts";
    EXPECT_EQ(readFile(work / "CASTLE.QX"), kept);
}

TEST_F(QxeditorContinueTest, FindsTheFileWhateverItsCaseAndKeepsItsSpelling) {
    test::writeFile(work / "castle.qx", levelText({"#1"}));
    // The argument is reduced to CASTLE.QX by dropping folder and extension, and that name has to
    // match castle.qx on disk. This run also covers the form with an equals sign.
    const test::ProgramResult result =
        run({"--continue=C:\\LEVELS\\Castle.lev"}, "<Enter><Space>!<Space>eQ");
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(readFile(work / "castle.qx"), levelText({"#1", "15", "10", "$1", "15", "10", "e"}));
    // On a file system that ignores case both names lead to the same file, so CASTLE.QX existing
    // is a failure only if it is a second, different file.
    EXPECT_FALSE(std::filesystem::exists(work / "CASTLE.QX") &&
                 !std::filesystem::equivalent(work / "CASTLE.QX", work / "castle.qx"));
}

TEST_F(QxeditorContinueTest, AMissingFileIsRefusedWithExitCodeTwo) {
    const test::ProgramResult result = run({"--continue", "castle"}, "<Enter>");
    EXPECT_EQ(result.exitCode, 2);
    // Continuing must not create the level it failed to find.
    EXPECT_FALSE(std::filesystem::exists(work / "CASTLE.QX"));
    const std::string message = "ERROR: FILE \"CASTLE.QX\" DOES NOT EXIST !  ";
    EXPECT_EQ(shotRow("end.txt", 3), padded(message));
    EXPECT_NE(result.err.find("ERROR: FILE \"CASTLE.QX\" DOES NOT EXIST !"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(aux / "shots/end.txt")) << "nothing drawn in graphics";
}

TEST_F(QxeditorContinueTest, AFileTheEditorCouldNotHaveWrittenIsRefusedUntouched) {
    const struct {
        std::string text;
        std::string problem;
    } cases[] = {
        {levelText({"#1", "16", "10"}),
         "2: brick at (16, 10) is off the 10-pixel grid (x 15, 25, ..., 295; y 10, 20, ..., 170)"},
        {levelText({"#1", "$1", "15"}),
         "2: start position of player 1 cut short at the end of the file: its y and direction "
         "are missing"},
        {"#1\n", "1: line ends with LF alone, not CR LF"},
        {"", "1: the file is empty: every level file begins with #1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.problem);
        // Written anew for each case, so no case sees the file of the one before.
        test::writeFile(work / "CASTLE.QX", c.text);
        // Taken after the file is set up: a program that wrote the same bytes again would pass the
        // content check but change this time.
        const auto written = std::filesystem::last_write_time(work / "CASTLE.QX");
        const test::ProgramResult result = run({"--continue", "castle"}, "<Enter>");
        EXPECT_EQ(result.exitCode, 65);
        EXPECT_EQ(readFile(work / "CASTLE.QX"), c.text);
        EXPECT_EQ(std::filesystem::last_write_time(work / "CASTLE.QX"), written);
        EXPECT_EQ(shotRow("end.txt", 3),
                  padded("ERROR: FILE \"CASTLE.QX\" CANNOT BE CONTINUED !  "));
        EXPECT_EQ(shotRow("end.txt", 5).substr(0, 6 + c.problem.find(':')),
                  " LINE " + c.problem.substr(0, c.problem.find(':')));
        // The line end in the search text makes sure that the message is printed in full and not
        // cut.
        EXPECT_NE(result.err.find("CASTLE.QX:" + c.problem + "\n"), std::string::npos)
            << result.err;
        EXPECT_NE(shot("end.txt").find("\n Every problem: qxlevel check CASTLE.QX "),
                  std::string::npos)
            << shot("end.txt");
        EXPECT_TRUE(std::filesystem::exists(aux / "shots/end.txt")) << "still in text mode";
        // The extension of the final snapshot tells the screen mode at the end, so an end.vga
        // would mean that graphics had been switched on.
        EXPECT_FALSE(std::filesystem::exists(aux / "shots/end.vga"));
    }
}

// A file with many problems shows its first three and the command that lists the rest.
TEST_F(QxeditorContinueTest, ARefusalShowsTheFirstThreeProblemsAndHowToSeeTheRest) {
    test::writeFile(work / "CASTLE.QX", levelText({"#1", "16", "10", "#8", "#9", "x", "y"}));
    const test::ProgramResult result = run({"--continue", "castle"}, "<Enter>");
    EXPECT_EQ(result.exitCode, 65);
    const std::string screen = shot("end.txt");
    for (const std::string shown :
         {"\n LINE 2:", "\n LINE 4:", "\n LINE 5:", "\n 2 more: qxlevel check CASTLE.QX "}) {
        EXPECT_NE(screen.find(shown), std::string::npos) << shown << " in\n" << screen;
    }
    EXPECT_EQ(screen.find(" LINE 6:"), std::string::npos) << screen;
    EXPECT_NE(result.err.find("CASTLE.QX:5: \"#9\" is not the code"), std::string::npos);
    EXPECT_EQ(result.err.find("CASTLE.QX:6:"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("2 more: qxlevel check CASTLE.QX\n"), std::string::npos);
}

// A colour changed in a text editor (a kind of set B right after set A's records) is read
// by the game: the level goes on with that kind and its set's tool bar, as if the set's
// letter and the colour had been typed, and nothing old is rewritten.
TEST_F(QxeditorContinueTest, AKindChosenWithoutItsSetContinuesUnderThatKind) {
    // checkLevel remarks on a #13 while set A is chosen, but that does not keep the level from
    // being continued.
    const std::string handEdited = levelText({"#1", "15", "10", "#13"});
    test::writeFile(work / "CASTLE.QX", handEdited);
    const test::ProgramResult continued =
        run({"--continue", "castle"}, "<Enter><Right><Space><Shot after>");
    ASSERT_EQ(continued.exitCode, 255) << continued.err;
    // Only the place is appended, one cell to the right of the brick at (15, 10). The file already
    // ends with #13, so no brick code has to be written before it.
    EXPECT_EQ(readFile(work / "CASTLE.QX"), handEdited + "25\r\n10\r\n");
    // Read before the second run replaces after.vga.
    const std::string screen = shot("after.vga");

    // Only the screens are compared with this session: choosing set B by its letter writes a #11
    // that the edited file does not have.
    const test::ProgramResult typed =
        run({"castle"}, "<Enter><Space>b3<Right><Space><Shot after>", other.path());
    ASSERT_EQ(typed.exitCode, 255) << typed.err;
    EXPECT_EQ(screen, shot("after.vga")) << "the bricks, the tool bar of set B, the cursor";
}

TEST_F(QxeditorContinueTest, AReadOnlyFileIsNotWritten) {
    const std::string text = levelText({"#1", "$1", "15", "10", "n"});
    test::writeFile(work / "CASTLE.QX", text);
    // Replaces all permission bits, so no one keeps the right to write.
    std::filesystem::permissions(work / "CASTLE.QX", std::filesystem::perms::owner_read |
                                                         std::filesystem::perms::group_read |
                                                         std::filesystem::perms::others_read);
    // Refused before the help screen: no key is read.
    const test::ProgramResult result = run({"--continue", "castle"}, "");
    EXPECT_EQ(result.exitCode, 5) << "DOS's access denied";
    EXPECT_NE(result.err.find("ERROR: FILE \"CASTLE.QX\" CANNOT BE WRITTEN !"), std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("CASTLE.QX: is read-only"), std::string::npos) << result.err;
    // The script is empty, so the first request for a key would have produced this message.
    EXPECT_EQ(result.err.find("key script exhausted"), std::string::npos) << result.err;
    EXPECT_EQ(readFile(work / "CASTLE.QX"), text);
}

TEST_F(QxeditorContinueTest, ContinueTakesOneLevelNameAndNoOther) {
    // A level that could be continued and kept, so the refusals below can only come from the
    // words.
    test::writeFile(work / "CASTLE.QX", kept());
    // A single word with a blank in it counts as two names, and an equals sign with nothing behind
    // it as no name; both get the message for a wrong number of names.
    const struct {
        std::vector<std::string> words;
        std::string message;
    } cases[] = {
        {{"--continue"}, "qxeditor: the option --continue needs its NAME"},
        {{"--continue", "castle", "other"},
         "qxeditor: --continue takes the one level name to go on with, and no other"},
        {{"other", "--continue", "castle"},
         "qxeditor: --continue takes the one level name to go on with, and no other"},
        {{"--continue", "my castle"},
         "qxeditor: --continue takes the one level name to go on with, and no other"},
        {{"--continue="},
         "qxeditor: --continue takes the one level name to go on with, and no "
         "other"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // Had the program started, these keys would have ended it with exit code 0.
        const test::ProgramResult result = run(c.words, "<Enter>Q");
        EXPECT_EQ(result.exitCode, 2);
        // Only the beginning is compared, so more text may follow the message.
        EXPECT_EQ(result.err.substr(0, c.message.size()), c.message) << result.err;
        EXPECT_FALSE(std::filesystem::exists(aux / "shots/end.txt")) << "nothing started";
        EXPECT_EQ(readFile(work / "CASTLE.QX"), kept());
    }
}

}  // namespace
}  // namespace qx
