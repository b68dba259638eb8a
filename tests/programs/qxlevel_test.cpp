// qxlevel run as a person runs it: check on broken files, render against the editor's own
// screen, info, the outputs and the usage errors.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "editor/level_info.h"
#include "editor/level_reader.h"
#include "tests/editor/editor_test_support.h"
#include "tests/hosts/headless/png_reader.h"
#include "tests/support/program_run.h"

namespace qx {
namespace {

using test::levelText;
using test::readFile;
using test::TempFolder;
using test::writeFile;

// Runs the built qxlevel program as a separate process in a temporary folder and judges it from
// outside: exit code, both output streams and the PNG files it writes. A test usually writes level
// files into the work folder, runs a command through the fixture, then compares text exactly or
// pictures pixel by pixel. Where the editor is the reference, a key script makes it write or
// continue CASTLE.QX and its screenshots are set against the rendered picture. In these tests 0
// means success, 1 means that something was found in a level, and 2 means wrong usage, an
// unreadable input or a refused output.
class QxlevelTest : public testing::Test {
  protected:
    // The words reach the program as separate arguments, and relative names in them are looked up
    // in the work folder. The check for -1 uses EXPECT because ASSERT returns without a value,
    // which a method with a result cannot do; callers still get the result and go on to compare
    // its exit code.
    test::ProgramResult level(const std::vector<std::string>& words) {
        test::ProgramResult result = test::runProgram("qxlevel", words, work.path(), aux.path());
        EXPECT_NE(result.exitCode, -1) << "could not run qxlevel";
        return result;
    }

    // The editor on CASTLE.QX in the work folder, headless, typing script.
    test::ProgramResult editor(const std::vector<std::string>& words, const std::string& script) {
        // A shot named in the script, such as <Shot last>, is found afterwards as shots/last.png
        // in the aux folder. In these tests a script that ends with Q gives exit code 0, and one
        // that stops after a shot without quitting gives 255, so callers must expect the code that
        // fits their script.
        test::ProgramResult result =
            test::runHeadless("qxeditor", words, script, work.path(), aux.path());
        EXPECT_NE(result.exitCode, -1) << "could not run qxeditor";
        return result;
    }

    // A picture that cannot be read marks the test as failed but still returns an empty image of
    // the default size, so comparisons that follow report against that instead of ending the run.
    RgbImage png(const std::filesystem::path& path) {
        std::optional<RgbImage> image = readPng(path);
        EXPECT_TRUE(image.has_value()) << path << " is no PNG picture";
        return image.value_or(RgbImage{});
    }

    // Levels and background pictures lie here, and a background in a level's folder changes how it
    // is drawn. Anything that must not mix with them, such as screenshots, traces and some
    // rendered pictures, goes to aux.
    TempFolder work{"qxlevel-"};
    TempFolder aux{"qxlevel-"};
};

// The editor's runs need the background picture in their folder.
class QxlevelWithEditorTest : public QxlevelTest {
  protected:
    // The base class is built first, so the work folder already exists here. Tests on the plain
    // fixture have no background picture in their folder and see the one render falls back on.
    QxlevelWithEditorTest() { test::installBackground(work.path()); }
};

// Seven records on seven lines: kind #1, a brick at (15, 10), then player 1's start at (20, 30)
// facing north. It lies outside the brick and on no fault, so check prints nothing for it, and
// tests that need an unremarkable level rely on that.
const std::string kGoodLevel = levelText({"#1", "15", "10", "$1", "20", "30", "n"});

// Pixels are stored row by row, three bytes each: in a 320 wide image (2, 1) begins at byte (1 *
// 320 + 2) * 3 = 966. Nothing checks the range, so x and y must lie inside the image. The cast
// makes the multiplication happen in size_t rather than int.
Rgb pixelAt(const RgbImage& image, int x, int y) {
    const uint8_t* p = &image.pixels[(static_cast<size_t>(y) * image.width + x) * 3];
    return Rgb{p[0], p[1], p[2]};
}

TEST_F(QxlevelTest, CheckListsEveryProblemInFileOrder) {
    writeFile(work / "good.qx", kGoodLevel);
    writeFile(work / "broken.qx", levelText({"#1", "16", "10", "#8", "$1", "20", "30", "N", "15"}));
    writeFile(work / "unix.qx", "#1\n$2\n15\n10\nw\n");
    writeFile(work / "kept.qx", levelText({"#1", "15", "10"}));
    const test::ProgramResult result =
        level({"check", "good.qx", "broken.qx", "unix.qx", "kept.qx"});
    EXPECT_EQ(result.exitCode, 1);
    // Findings follow the order of the files on the command line, then the line numbers within
    // each file. good.qx adds nothing, not even its name. The whole text is compared, so an added,
    // lost or reordered finding fails here.
    EXPECT_EQ(result.out,
              "broken.qx:2: brick at (16, 10) is off the 10-pixel grid (x 15, 25, ..., 295; y 10, "
              "20, ..., 170)\n"
              "broken.qx:4: \"#8\" is not the code of a brick kind (#0, #1 to #7, #11 to #17, "
              "#21 to #27)\n"
              "broken.qx:8: direction \"N\" of player 1's start position is not n, s, e or w\n"
              "broken.qx:9: brick at x 15 cut short at the end of the file: its y is missing\n"
              "broken.qx:9: no start position: the editor keeps a level only once a start "
              "position is set\n"
              "unix.qx:1: line ends with LF alone, not CR LF, and so do 4 later lines (the file "
              "was saved with LF line ends)\n"
              "kept.qx:3: no start position: the editor keeps a level only once a start "
              "position is set\n");
    EXPECT_EQ(result.err, "");

    const test::ProgramResult good = level({"check", "good.qx"});
    EXPECT_EQ(good.exitCode, 0);
    EXPECT_EQ(good.out, "");
}

// What the editor wrote has no fault; what it let the author write but an author hardly
// means is told as warnings on the records' lines, and check's exit code is then 1.
TEST_F(QxlevelWithEditorTest, CheckFindsNoFaultInWhatTheEditorWroteButWarns) {
    // The bricks land at (15, 10) and (45, 10). Once ! has chosen player 1's start, the arrow keys
    // move by single pixels, so twenty Downs put the start at (45, 30), clear of the ten pixel
    // high brick above it. With fewer than ten it would lie inside that brick and be warned of.
    ASSERT_EQ(editor({"castle"}, "<Enter><Space><Right*3><Space>!<Down*20><Space>nQ").exitCode, 0);
    const test::ProgramResult clean = level({"check", "CASTLE.QX"});
    EXPECT_EQ(clean.exitCode, 0) << clean.out;
    EXPECT_EQ(clean.out, "");

    std::filesystem::remove(work / "CASTLE.QX");
    ASSERT_EQ(editor({"castle"},
                     "<Enter><Space>b3<Right><Space>c<Down><Space>!<Right*7><Space>s\"<Space>w"
                     "0<Space>!Q")
                  .exitCode,
              0);
    const test::ProgramResult result = level({"check", "CASTLE.QX"});
    EXPECT_EQ(result.exitCode, 1) << result.out;
    EXPECT_EQ(result.out,
              "CASTLE.QX:11: warning: start position (32, 20) of player 1 is inside a brick\n"
              "CASTLE.QX:15: warning: start position (25, 20) of player 2 is inside a brick\n"
              "CASTLE.QX:20: warning: brick at (25, 20) placed again on the cell of the brick of "
              "line 9, which it hides\n"
              "CASTLE.QX:22: warning: start position of player 1 left unfinished: its head line $1 "
              "has no place and direction after it\n");
}

// The editor appends without end: a level of 600,000 bricks or of 1.1 million colour keys
// (files of 4.8 and 4.4 MB, longer than any bound the readers once had) continues, takes
// more keys, and passes check and info.
TEST_F(QxlevelWithEditorTest, LongLevelsTheEditorWroteContinueAndPassCheck) {
    // The sizes are sums of records with CR LF: 4 bytes for the opening kind, 8 for each brick
    // (two numbers of two digits) or 4 for each colour line, then 4 + 8 + 3 for the start. That
    // makes 4,800,019 and 4,400,019 bytes. The brick counts include the single brick that the
    // continued session adds later.
    const struct {
        std::string name;
        std::string token;  // typed 100,000 times a go
        int goes;
        size_t fileSize;
        std::string bricks;
    } cases[] = {
        {"SixHundredThousandBricks", "<Space*100000>", 6, 4 + 600'000 * 8 + 4 + 8 + 3, "600001"},
        {"AMillionColourKeys", "<#49*100000>", 11, 4 + 1'100'000 * 4 + 4 + 8 + 3, "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(work / "CASTLE.QX");
        std::string keys = "<Enter>";
        for (int i = 0; i < c.goes; ++i)
            keys += c.token;
        ASSERT_EQ(editor({"castle"}, keys + "!<Space>nQ").exitCode, 0);
        const std::string written = readFile(work / "CASTLE.QX");
        EXPECT_EQ(written.size(), c.fileSize);

        // Continuing must only append: the old bytes have to stay as an untouched prefix, and the
        // first new line has to be the one from the key 2. A session that wrote its own opening
        // record first would fail the second comparison.
        const test::ProgramResult continued = editor({"--continue", "castle"}, "<Enter>2<Space>Q");
        ASSERT_EQ(continued.exitCode, 0) << continued.err;
        const std::string now = readFile(work / "CASTLE.QX");
        EXPECT_EQ(now.substr(0, written.size()), written);
        EXPECT_EQ(now.substr(written.size(), 4), "#2\r\n") << "more lines after the old ones";

        // Bricks placed again on one cell are warned of, a hundred at most, and nothing else.
        const test::ProgramResult checked = level({"check", "CASTLE.QX"});
        std::istringstream told(checked.out);
        int warnings = 0;
        for (std::string line; std::getline(told, line); ++warnings) {
            EXPECT_NE(line.find(": warning: "), std::string::npos) << line;
        }
        // The bound leaves room for one more line after the hundred warnings. Cutting the warnings
        // short does not cut the reading short: info still has to count all 600,001 bricks and
        // exit with 0, unlike a file with more than a hundred real problems.
        EXPECT_LE(warnings, 101);
        const test::ProgramResult info = level({"info", "CASTLE.QX"});
        EXPECT_EQ(info.exitCode, 0) << info.err;
        EXPECT_NE(info.out.find("  bricks: " + c.bricks + ", "), std::string::npos) << info.out;
    }
}

// Failures to read go to stderr and findings to standard output, so the two can be compared apart.
// The unreadable files come first in the list, which shows that they do not stop the run, and
// their code 2 wins over the 1 that kept.qx alone would give. The word -- ends the options, so
// -dash.qx after it is taken as a file.
TEST_F(QxlevelTest, AFileThatCannotBeReadIsExitTwoAndTheOthersAreStillChecked) {
    std::filesystem::create_directory(work / "folder.qx");
    writeFile(work / "kept.qx", levelText({"#1"}));
    writeFile(work / "-dash.qx", kGoodLevel);
    const test::ProgramResult result =
        level({"check", "missing.qx", "folder.qx", "kept.qx", "--", "-dash.qx"});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out,
              "kept.qx:1: no start position: the editor keeps a level only once a start "
              "position is set\n");
    EXPECT_EQ(result.err,
              "qxlevel: missing.qx: No such file or directory\nqxlevel: folder.qx: is a folder\n");
}

// What is no ordinary file is refused at once by every command, without waiting on it or
// reading it: a FIFO nobody writes, and a link to a device without end.
TEST_F(QxlevelTest, PipesAndDevicesAreRefusedWithoutWaiting) {
    // Opening a FIFO for reading normally blocks until somebody opens it for writing, and
    // /dev/zero never reports an end of file. The kind of file therefore has to be known before an
    // ordinary open or read. The link also shows that what counts is the target of a name, not the
    // link itself.
    ASSERT_EQ(mkfifo((work / "pipe.qx").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", work / "zero.qx");
    for (const std::string command : {"check", "info", "render"}) {
        SCOPED_TRACE(command);
        const test::ProgramResult result = level({command, "pipe.qx", "zero.qx"});
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.err,
                  "qxlevel: pipe.qx: not an ordinary file (a FIFO, socket or device)\n"
                  "qxlevel: zero.qx: not an ordinary file (a FIFO, socket or device)\n");
    }
}

using Session = test::EditingSession;

// Joins the fixture with gtest's parameter interface, which TEST_P needs for GetParam. The
// session's keys say what is typed, and endsOnRecord whether the last screen of that session can
// be rebuilt from the file alone.
class RenderedSessions : public QxlevelWithEditorTest,
                         public testing::WithParamInterface<Session> {};

TEST_P(RenderedSessions, ExactlyAsTheEditorShowsThem) {
    // The script stops after the shot without Q, hence 255. The file then holds just what the keys
    // had written by that point, including a start left unfinished.
    ASSERT_EQ(editor({"castle"}, "<Enter>" + GetParam().keys + "<Shot last>").exitCode, 255);
    const test::ProgramResult rendered =
        level({"render", "--exact", "CASTLE.QX", "-o", (aux / "exact.png").string()});
    // A level the editor left without a start position is drawn, and what check says of it
    // is told on stderr; the picture is written, so the exit code is 0.
    const test::ProgramResult checked = level({"check", "CASTLE.QX"});
    EXPECT_EQ(rendered.exitCode, 0) << rendered.err;
    // Both commands read the same file, so their messages must agree word for word; only the
    // stream and the exit code differ. For UnfinishedStart this text is not empty, and render
    // still succeeds.
    EXPECT_EQ(rendered.err, checked.out);
    const RgbImage exact = png(aux / "exact.png");
    EXPECT_EQ(exact.width, 320);
    EXPECT_EQ(exact.height, 200);

    // A continued editor knows only what the file holds, just as render does, so these two
    // pictures must agree for each session in the table. The writing session may know more, which
    // is why its own screen is compared only under a condition.
    ASSERT_EQ(editor({"--continue", "castle"}, "<Enter><Shot again>").exitCode, 255);
    EXPECT_EQ(exact.pixels, png(aux / "shots/again.png").pixels) << "the continued editor's screen";
    if (GetParam().endsOnRecord) {
        EXPECT_EQ(exact.pixels, png(aux / "shots/last.png").pixels)
            << "the screen of the session that wrote the file";
    }
}

// EveryCorner presses Right 30 times and Down 20 times although the grid has only 28 steps from x
// 15 to 295 and 16 from y 10 to 170, so it also covers running into the edges.
// MovedAfterTheLastBrick ends with moves that write no record, so its last screen cannot be
// recovered and its flag is false.
INSTANTIATE_TEST_SUITE_P(
    Table, RenderedSessions,
    testing::Values(Session{"TheExampleLevel",
                            "<Space><Right><Space>b3<Down><Space>!<Right*3><Down*2><Space>e", true},
                    Session{"SetCAndBlack", "c<Space>3<Right><Space>1<Down><Space>0<Space>", true},
                    Session{"EveryCorner",
                            "7<Space><Right*30><Space><Down*20><Space><Left*30><Space>\"<Space>w",
                            true},
                    Session{"UnfinishedStart", "<Space>b!", true},
                    Session{"MovedAfterTheLastBrick", "<Space><Right*3><Down*2>", false}));

// Each player's start position in force (the last complete one) is marked; the earlier ones
// were replaced and are not drawn, as the editor's guides show them.
TEST_F(QxlevelTest, MarksTheStartPositionsInForceAndNothingElse) {
    // Player 1 is first at (100, 50), then at (60, 150) facing west; player 2 first at (200, 120),
    // then at (250, 30) facing south. The final $1 has no place or direction, so it must not
    // displace player 1's second start.
    writeFile(work / "starts.qx",
              levelText({"#1", "15", "10", "$1",  "100", "50", "n",   "$2", "200", "120",
                         "e",  "$1", "60", "150", "w",   "$2", "250", "30", "s",   "$1"}));
    ASSERT_EQ(level({"render", "starts.qx"}).exitCode, 0);
    ASSERT_EQ(level({"render", "--exact", "starts.qx", "-o", "exact.png"}).exitCode, 0);
    const RgbImage marked = png(work / "starts.png");
    const RgbImage exact = png(work / "exact.png");
    const struct {
        int x, y;
        Rgb color;
        int dx, dy;  // one step along the arrow
    } starts[] = {{60, 150, {0, 255, 255}, -1, 0}, {250, 30, {255, 255, 255}, 0, 1}};
    // The shaft is seven pixels long and begins on the start position itself: player 1's runs from
    // (60, 150) to (54, 150), player 2's from (250, 30) to (250, 36).
    for (const auto& s : starts) {
        for (int step = 0; step <= 6; ++step) {
            EXPECT_EQ(pixelAt(marked, s.x + step * s.dx, s.y + step * s.dy), s.color)
                << "arrow of (" << s.x << ", " << s.y << ") at step " << step;
        }
    }
    int changedFarAway = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            // Differences from the unmarked picture are allowed only within 8 pixels of a start in
            // force, a square of 17 by 17. A mark at a replaced start such as (100, 50) lies 40
            // pixels from the nearest one in x and would be counted.
            bool near = false;
            for (const auto& s : starts) {
                near = near || (std::abs(x - s.x) <= 8 && std::abs(y - s.y) <= 8);
            }
            if (!near && pixelAt(marked, x, y) != pixelAt(exact, x, y)) {
                ++changedFarAway;
            }
        }
    }
    EXPECT_EQ(changedFarAway, 0);
}

// render draws whatever the game reads, with check's findings on stderr and exit code 0;
// only a file that is no level is refused, with nothing written.
TEST_F(QxlevelTest, RenderDrawsEveryLevelTheGameReads) {
    // The told texts are beginnings of findings and are searched for anywhere in stderr, so
    // further findings do not matter. The last two entries are no levels at all, and only they
    // give exit code 1 and no picture.
    const struct {
        std::string name;
        std::string text;
        std::string told;  // a line of stderr
        int exitCode;
    } cases[] = {
        {"NoStart", levelText({"#1", "15", "10"}), "level.qx:3: no start position", 0},
        {"KindWithoutItsSet", levelText({"#1", "#13", "15", "10", "$1", "100", "100", "n"}),
         "level.qx:2: #13 is a brick of set B, but set A is chosen", 0},
        {"OffTheGrid", levelText({"#1", "17", "12", "$1", "100", "100", "n"}),
         "level.qx:2: brick at (17, 12) is off the 10-pixel grid", 0},
        {"LineFeeds", "#1\n15\n10\n$1\n100\n100\nn\n",
         "level.qx:1: line ends with LF alone, not CR LF, and so do 6 later lines", 0},
        {"Warned", levelText({"#1", "15", "10", "$1", "17", "12", "n"}),
         "level.qx:4: warning: start position (17, 12) of player 1 is inside a brick", 0},
        {"NoLevel", "[window]\r\n", "level.qx:1: not a level file", 1},
        {"Empty", "", "level.qx:1: the file is empty", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, the picture of the case before would still be there and the check for
        // existence could not tell whether this run wrote one.
        std::filesystem::remove(work / "level.png");
        writeFile(work / "level.qx", c.text);
        const test::ProgramResult result = level({"render", "--exact", "level.qx"});
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
        EXPECT_NE(result.err.find(c.told), std::string::npos) << result.err;
        EXPECT_EQ(std::filesystem::exists(work / "level.png"), c.exitCode == 0);
    }

    // Drawn as the game reads them: the colour chosen without its set, the brick off the grid.
    writeFile(work / "typed.qx",
              levelText({"#1", "#11", "#13", "15", "10", "$1", "100", "100", "n"}));
    // The only difference from typed.qx is the missing #11, which chooses set B before its colour.
    // Equal pictures show that #13 selects set and colour by itself, even though check reports it.
    writeFile(work / "edited.qx", levelText({"#1", "#13", "15", "10", "$1", "100", "100", "n"}));
    ASSERT_EQ(level({"render", "--exact", "typed.qx", "edited.qx"}).exitCode, 0);
    EXPECT_EQ(png(work / "edited.png").pixels, png(work / "typed.png").pixels);

    writeFile(work / "grid.qx", levelText({"#1", "15", "10", "$1", "100", "100", "n"}));
    writeFile(work / "off.qx", levelText({"#1", "17", "12", "$1", "100", "100", "n"}));
    ASSERT_EQ(level({"render", "--exact", "grid.qx", "off.qx"}).exitCode, 0);
    const RgbImage grid = png(work / "grid.png");
    // The brick must sit at its written place and not be moved to the grid: its 10 by 10 pixels
    // start at (17, 12) and equal those starting at (15, 10) in the other picture.
    const RgbImage off = png(work / "off.png");
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            EXPECT_EQ(pixelAt(off, 17 + x, 12 + y), pixelAt(grid, 15 + x, 10 + y)) << x << "," << y;
        }
    }
}

// A word that names no file is taken as the editor takes a level name: in any case, with
// .QX added; a path that exists is used as it is.
TEST_F(QxlevelTest, LevelsAreFoundByNameAsTheEditorFindsThem) {
    writeFile(work / "CASTLE.QX", kGoodLevel);
    std::filesystem::create_directory(work / "more");
    writeFile(work / "more/Fort.qx", kGoodLevel);
    writeFile(work / "notes", "not a level\r\n");
    // The expected names are those on disk, not the words typed: more/FORT is reported as
    // more/Fort.qx. The word notes exists as a file, so it is read as it stands and refused for
    // its content with 1, while keep matches nothing and gives 2.
    const struct {
        std::vector<std::string> words;
        std::string out;  // the start of standard output
        int exitCode;
    } cases[] = {
        {{"info", "castle"}, "CASTLE.QX: 7 lines\n", 0},
        {{"info", "CASTLE"}, "CASTLE.QX: 7 lines\n", 0},
        {{"info", "castle.qx"}, "CASTLE.QX: 7 lines\n", 0},
        {{"info", "more/FORT"}, "more/Fort.qx: 7 lines\n", 0},
        {{"check", "castle", "more/fort.QX"}, "", 0},
        {{"check", "notes"}, "notes:1: not a level file", 1},
        {{"check", "keep"}, "", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words[1]);
        const test::ProgramResult result = level(c.words);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
        // Only as many characters as the entry gives are compared, so an entry can hold just the
        // beginning of a longer output.
        EXPECT_EQ(result.out.substr(0, c.out.size()), c.out);
    }
    const test::ProgramResult missing = level({"check", "keep"});
    EXPECT_NE(missing.err.find("keep: No such file or directory"), std::string::npos)
        << missing.err;
    // The picture takes its name from the file that was found, so the word castle yields
    // CASTLE.png.
    ASSERT_EQ(level({"render", "castle"}).exitCode, 0);
    EXPECT_TRUE(std::filesystem::exists(work / "CASTLE.png"));
}

TEST_F(QxlevelTest, ScaleMakesEveryPixelABlock) {
    writeFile(work / "castle.qx", kGoodLevel);
    ASSERT_EQ(level({"render", "castle.qx", "--exact", "-o", "one.png"}).exitCode, 0);
    ASSERT_EQ(level({"render", "castle.qx", "--exact", "--scale=3", "-o", "three.png"}).exitCode,
              0);
    const RgbImage one = png(work / "one.png");
    const RgbImage three = png(work / "three.png");
    ASSERT_EQ(three.width, 960);
    ASSERT_EQ(three.height, 600);
    // Dividing whole numbers maps each 3 by 3 block back to its source: (5, 7) in the large
    // picture comes from (1, 2). ASSERT ends the test at the first wrong pixel instead of
    // reporting up to 576,000 of them.
    for (int y = 0; y < 600; ++y) {
        for (int x = 0; x < 960; ++x) {
            ASSERT_EQ(pixelAt(three, x, y), pixelAt(one, x / 3, y / 3)) << x << ", " << y;
        }
    }
}

// --size N, as thumbnailers ask: the picture fits in N by N with its shape kept. Up to 256
// it is the play field alone (290 by 170), its start positions marked in full size; above,
// the whole screen, at its own size and at whole multiples the plain picture. Below its
// size each pixel is the average of those it covers.
TEST_F(QxlevelTest, SizeFitsThePictureInASquareAndKeepsItsShape) {
    writeFile(work / "castle.qx", kGoodLevel);
    ASSERT_EQ(level({"render", "castle.qx", "-o", "one.png"}).exitCode, 0);
    ASSERT_EQ(level({"render", "castle.qx", "--exact", "-o", "exact.png"}).exitCode, 0);
    ASSERT_EQ(level({"render", "castle.qx", "--scale", "2", "-o", "two.png"}).exitCode, 0);
    const RgbImage one = png(work / "one.png");
    const RgbImage exact = png(work / "exact.png");
    // The longer side becomes N and the other is rounded: 16 * 170 / 290 = 9.4 gives 9, and 128
    // gives 75. From 257 the ratio changes to 200 / 320, so 257 gives 160.6, rounded to 161, and
    // 500 gives 312.5, rounded to 313. For size 1 the height 0.6 still comes out as 1.
    const struct {
        int size;
        int width;
        int height;
    } cases[] = {{1, 1, 1},       {16, 16, 9},     {128, 128, 75},  {145, 145, 85}, {256, 256, 150},
                 {257, 257, 161}, {320, 320, 200}, {500, 500, 313}, {640, 640, 400}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        std::vector<std::string> words = {"render", "castle.qx", "--size=" + std::to_string(c.size),
                                          "-o", "fit.png"};
        // 145 is exactly half of 290, so each pixel covers four whole source pixels and the
        // average can be computed exactly. The marks are left out because the comparison is with
        // the unmarked picture.
        if (c.size == 145)
            words.push_back("--exact");
        const test::ProgramResult result = level(words);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const RgbImage fit = png(work / "fit.png");
        EXPECT_EQ(fit.width, c.width);
        EXPECT_EQ(fit.height, c.height);
        // Averaging the marks along with the picture would blend their thin lines with what
        // surrounds them and leave few pixels of pure cyan. Finding at least 15 shows that they
        // are drawn after the shrinking.
        if (c.size == 128) {
            // Player 1's mark in its colour, each pixel whole.
            int markPixels = 0;
            for (int y = 0; y < fit.height; ++y) {
                for (int x = 0; x < fit.width; ++x)
                    markPixels += pixelAt(fit, x, y) == Rgb{0, 255, 255} ? 1 : 0;
            }
            EXPECT_GE(markPixels, 15) << "the arrow and the number";
        }
        if (c.size == 320) {
            EXPECT_EQ(fit.pixels, one.pixels);
        } else if (c.size == 640) {
            EXPECT_EQ(fit.pixels, png(work / "two.png").pixels);
        } else if (c.size == 145) {
            for (int y = 0; y < 85; ++y) {
                for (int x = 0; x < 145; ++x) {
                    const Rgb got = pixelAt(fit, x, y);
                    // The play field begins at (15, 10), so the block for (x, y) starts twice as
                    // far from there. The last one, for (144, 84), covers x 303 and 304 and y 178
                    // and 179, the far corner of the field. Each channel is averaged by itself,
                    // and a half rounds up.
                    const int left = 15 + 2 * x, top = 10 + 2 * y;
                    const Rgb a = pixelAt(exact, left, top), b = pixelAt(exact, left + 1, top);
                    const Rgb d = pixelAt(exact, left, top + 1);
                    const Rgb e = pixelAt(exact, left + 1, top + 1);
                    const auto average = [](int p, int q, int r, int t) {
                        return static_cast<uint8_t>(std::lround((p + q + r + t) / 4.0));
                    };
                    ASSERT_EQ(got, (Rgb{average(a.r, b.r, d.r, e.r), average(a.g, b.g, d.g, e.g),
                                        average(a.b, b.b, d.b, e.b)}))
                        << x << ", " << y;
                }
            }
        }
    }
}

// The three sources are told apart by the pixel at (0, 0), outside the play field, where the
// background shows. The level is the same in each run, so only the choice of picture can change
// the result. castle.qx in the work folder has no picture beside it, which makes it the case for
// the built-in one.
TEST_F(QxlevelTest, TheBackgroundComesFromTheLevelsFolderTheOptionsOrTheProgram) {
    std::filesystem::create_directory(work / "own");
    writeFile(work / "own/castle.qx", kGoodLevel);
    writeFile(work / "castle.qx", kGoodLevel);
    // A background of colour 0 everywhere, which its palette makes white.
    std::string white = test::tinyBackgroundPcx();
    // The last 768 bytes of the file are its palette, 256 colours of three bytes. Setting them all
    // to 252 makes the picture uniform whatever colour numbers its pixels hold, and the test
    // expects this level to come out as 255.
    for (size_t i = white.size() - 768; i < white.size(); ++i) {
        white[i] = static_cast<char>(252);
    }
    writeFile(work / "own/EDBACK.PCX", white);
    ASSERT_EQ(level({"render", "--exact", "castle.qx", "-o", "built-in.png"}).exitCode, 0);
    ASSERT_EQ(level({"render", "--exact", "own/castle.qx", "-o", "own.png"}).exitCode, 0);
    ASSERT_EQ(level({"render", "--exact", "castle.qx", "--background",
                     (work / "own/EDBACK.PCX").string(), "-o", "chosen.png"})
                  .exitCode,
              0);
    const RgbImage builtIn = png(work / "built-in.png");
    const RgbImage own = png(work / "own.png");
    EXPECT_EQ(own.pixels, png(work / "chosen.png").pixels);
    EXPECT_EQ(pixelAt(own, 0, 0), (Rgb{255, 255, 255})) << "the folder's own picture";
    EXPECT_NE(pixelAt(builtIn, 0, 0), pixelAt(own, 0, 0));
    ASSERT_EQ(
        level({"render", "--exact", "castle.qx", "--no-background", "-o", "none.png"}).exitCode, 0);
    // Only the background may vanish. (0, 0) lies outside the play field and must turn into the
    // colour of its empty inside, (16, 11) is within the brick at (15, 10), and (200, 190) is
    // below the field, which ends at y 179.
    const RgbImage none = png(work / "none.png");
    EXPECT_EQ(pixelAt(none, 0, 0), pixelAt(builtIn, 100, 100))
        << "colour 0, as inside the empty playfield";
    EXPECT_NE(pixelAt(none, 0, 0), pixelAt(builtIn, 0, 0));
    EXPECT_EQ(pixelAt(none, 16, 11), pixelAt(builtIn, 16, 11)) << "the brick stays";
    EXPECT_EQ(pixelAt(none, 200, 190), pixelAt(builtIn, 200, 190)) << "so does the status";

    // A picture on which the editor ends with a read error: its header promises more than
    // the file holds.
    writeFile(work / "own/EDBACK.PCX", test::tinyBackgroundPcx().substr(0, 700));
    const test::ProgramResult broken = level({"render", "own/castle.qx", "-o", "x.png"});
    EXPECT_EQ(broken.exitCode, 2);
    EXPECT_NE(broken.err.find("EDBACK.PCX: not a 256-colour PCX picture the editor can show"),
              std::string::npos)
        << broken.err;
    EXPECT_FALSE(std::filesystem::exists(work / "x.png"));
}

// Pictures the editor passes over, as it does any file that is not a 256-colour PCX picture
// of its version with a palette block: it goes on over black in the mode's own colours, and
// so does render.
TEST_F(QxlevelWithEditorTest, ABackgroundTheEditorPassesOverIsDrawnAsTheEditorShowsIt) {
    // Byte 1 of a PCX header is the version. The 256-colour palette takes the last 769 bytes, one
    // marker byte and 768 of colours: the first picture loses the whole block, the second keeps
    // the colours but has its marker set to zero.
    std::string version3 = test::tinyBackgroundPcx();
    version3[1] = 3;
    version3.resize(version3.size() - 769);
    std::string noMarker = test::tinyBackgroundPcx();
    noMarker[noMarker.size() - 769] = 0;
    const struct {
        std::string name;
        std::string picture;
    } cases[] = {{"Version3WithoutPalette", version3},
                 {"NoPaletteMarker", noMarker},
                 {"NotAPicture", "not a picture"}};
    // The level is written while the folder still has a usable background. Afterwards only the
    // background changes between the cases, so render and the continued editor read the same level
    // each time.
    ASSERT_EQ(editor({"castle"}, "<Enter><Space>!<Right*3><Space>e<Right>Q").exitCode, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(work / "edback.pcx", c.picture);
        const test::ProgramResult rendered =
            level({"render", "--exact", "CASTLE.QX", "-o", (aux / "exact.png").string()});
        ASSERT_EQ(rendered.exitCode, 0) << rendered.err;
        EXPECT_NE(rendered.err.find("edback.pcx: the editor passes over this picture"),
                  std::string::npos)
            << rendered.err;
        ASSERT_EQ(editor({"--continue", "castle"}, "<Enter><Shot again>").exitCode, 255);
        const RgbImage exact = png(aux / "exact.png");
        EXPECT_EQ(exact.pixels, png(aux / "shots/again.png").pixels);
        EXPECT_EQ(pixelAt(exact, 100, 100), (Rgb{0, 0, 0})) << "over black";
    }
}

// The steps build on each other: one.png from the first run is the file that later stands where a
// folder is needed, and it is also the reference for the first picture on the sheet.
TEST_F(QxlevelTest, OutputsGoWhereTheyAreAsked) {
    writeFile(work / "one.qx", kGoodLevel);
    writeFile(work / "two.qx", kGoodLevel);
    std::filesystem::create_directory(work / "sub");
    writeFile(work / "sub/one.qx", kGoodLevel);
    writeFile(work / "bad.qx", "[window]\r\nscale=2\r\n");

    EXPECT_EQ(level({"render", "one.qx"}).exitCode, 0);
    EXPECT_TRUE(std::filesystem::exists(work / "one.png"));

    // The folder pictures does not exist beforehand; with several levels -o is taken as a folder
    // and made when needed. In the next run one.png is already an ordinary file, so it cannot
    // serve as one.
    EXPECT_EQ(level({"render", "one.qx", "two.qx", "-o", "pictures"}).exitCode, 0);
    EXPECT_EQ(png(work / "pictures/one.png").width, 320);
    EXPECT_EQ(png(work / "pictures/two.png").width, 320);

    const test::ProgramResult toAFile = level({"render", "one.qx", "two.qx", "-o", "one.png"});
    EXPECT_EQ(toAFile.exitCode, 2);
    EXPECT_NE(toAFile.err.find("-o names a folder"), std::string::npos) << toAFile.err;

    // Pictures are named after the file name without its folder, so both levels lead to
    // both/one.png. The clash has to be noticed before drawing starts, since not even the first
    // picture may be left behind.
    const test::ProgramResult twice = level({"render", "one.qx", "sub/one.qx", "-o", "both"});
    EXPECT_EQ(twice.exitCode, 2);
    EXPECT_NE(twice.err.find("would both be drawn into"), std::string::npos) << twice.err;
    EXPECT_FALSE(std::filesystem::exists(work / "both/one.png"));

    const test::ProgramResult sheet =
        level({"render", "one.qx", "bad.qx", "two.qx", "--sheet", "sheet.png"});
    EXPECT_EQ(sheet.exitCode, 1) << "bad.qx is no level: not drawn";
    EXPECT_NE(sheet.err.find("bad.qx:1: not a level file"), std::string::npos) << sheet.err;
    const RgbImage page = png(work / "sheet.png");
    // The level that was refused takes no place, so two cells remain. Each is 320 wide with an 8
    // pixel gap, plus a margin of 8: 664. The height is the picture's 200, 20 rows below it, a gap
    // and a margin: 236.
    EXPECT_EQ(page.width, 2 * (320 + 8) + 8);
    EXPECT_EQ(page.height, 200 + 4 + 16 + 8 + 8);
    EXPECT_EQ(pixelAt(page, 8, 8), pixelAt(png(work / "one.png"), 0, 0));
}

// A level whose picture is its own: one brick at a place given by its number.
std::string numberedLevel(int number) {
    // Walks the grid row by row, 29 columns by 17 rows, so the numbers 0 to 492 give different
    // bricks and 493 begins again. Number 40 gives column 11 and row 1, that is (125, 20).
    return levelText({"#1", std::to_string(15 + 10 * (number % 29)),
                      std::to_string(10 + 10 * (number / 29 % 17)), "$1", "150", "100", "e"});
}

// Levels drawn on many threads come out as on one: the same files, and the same messages in
// the order of the levels, whatever finishes first.
TEST_F(QxlevelTest, LevelsRenderedInParallelGiveWhatOneAtATimeGives) {
    std::vector<std::string> words = {"render"};
    for (int i = 0; i < 40; ++i) {
        const std::string name = "level" + std::to_string(i) + ".qx";
        // Every seventh level cannot be drawn, one is missing.
        writeFile(work / name, i % 7 == 3 ? std::string("no level\r\n") : numberedLevel(i));
        // Numbers 3, 10, 17, 24, 31 and 38 hold text that is no level, and in place of number 20 a
        // name is passed that does not exist. This leaves 33 pictures and puts failures of both
        // kinds between levels that succeed.
        words.push_back(i == 20 ? "missing.qx" : name);
    }
    std::vector<std::string> one = words, many = words;
    one.insert(one.end(), {"-j", "1", "-o", "one"});
    many.insert(many.end(), {"--jobs=8", "-o", "many"});
    const test::ProgramResult byOne = level(one);
    const test::ProgramResult byMany = level(many);
    EXPECT_EQ(byOne.exitCode, 2) << "missing.qx cannot be read";
    EXPECT_EQ(byMany.exitCode, byOne.exitCode);
    EXPECT_EQ(byMany.err, byOne.err);
    // The failures of number 3, 20 and 24 must appear in that order although they are of different
    // kinds. Searching for the name with .qx:1: keeps level3 from matching level31.
    EXPECT_LT(byOne.err.find("level3.qx:1:"), byOne.err.find("missing.qx"));
    EXPECT_LT(byOne.err.find("missing.qx"), byOne.err.find("level24.qx:1:"));
    int pictures = 0;
    for (const auto& entry : std::filesystem::directory_iterator(work / "one")) {
        EXPECT_EQ(readFile(work / "many" / entry.path().filename()), readFile(entry.path()))
            << entry.path().filename();
        ++pictures;
    }
    EXPECT_EQ(pictures, 40 - 6 - 1);
}

// The folder the pictures go to is read once, for what saves of ended processes left there,
// however many pictures are saved into it (not once for each picture).
TEST_F(QxlevelTest, TheOutputFolderIsReadOnceForManyPictures) {
    std::vector<std::string> words = {"render"};
    for (int i = 0; i < 30; ++i) {
        const std::string name = "level" + std::to_string(i) + ".qx";
        writeFile(work / name, numberedLevel(i));
        words.push_back(name);
    }
    std::filesystem::create_directory(work / "out");
    const std::string trace = (aux / "trace.txt").string();
    words.insert(words.end(), {"-j", "1", "-o", "out"});
    // strace follows the threads with -f and, through -P, keeps only calls that concern the output
    // folder. The trace then has a line for each read of its entries, and the folder is made
    // beforehand so that there is one to read from the start.
    const test::ProgramResult result = test::runProgram(
        "qxlevel", words, work.path(), aux.path(), {},
        test::straceLauncher(trace,
                             {"-f", "-P", (work / "out").string(), "-e", "trace=getdents64"}));
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string calls = readFile(trace);
    const auto reads = std::count(calls.begin(), calls.end(), '\n');
    // At least one line proves that the trace recorded something at all. Reading a folder takes
    // more than one call, since the last one reports the end, so a few are allowed; one reading
    // for each of the 30 pictures would go far beyond four.
    EXPECT_GE(reads, 1) << calls;
    EXPECT_LE(reads, 4) << calls;
}

// More levels than a picture that viewers open holds go on numbered sheets of whole rows,
// shared out evenly, in the order of the levels, and stderr says so.
TEST_F(QxlevelTest, ASheetTooLargeForViewersIsSplitIntoNumberedSheets) {
    std::vector<std::string> words = {"render", "--sheet", "all.png"};
    constexpr int kLevels = 300;
    for (int i = 0; i < kLevels; ++i) {
        const std::string name = "n" + std::to_string(1000 + i) + ".qx";
        writeFile(work / name, numberedLevel(i));
        words.push_back(name);
    }
    const test::ProgramResult result = level(words);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // With four in a row 300 levels need 75 rows of 228 pixels, 17,108 with the margin, which is
    // over 16,384. Two sheets get 38 and 37 rows, so 152 and 148 levels, rather than one full
    // sheet and a small remainder.
    EXPECT_NE(result.err.find("they go on 2 sheets of up to 152, all-1.png to all-2.png"),
              std::string::npos)
        << result.err;
    EXPECT_FALSE(std::filesystem::exists(work / "all.png"));
    const RgbImage first = png(work / "all-1.png");
    const RgbImage second = png(work / "all-2.png");
    EXPECT_EQ(first.width, 4 * (320 + 8) + 8);
    EXPECT_EQ(first.height, 38 * (200 + 4 + 16 + 8) + 8);
    EXPECT_EQ(second.height, 37 * (200 + 4 + 16 + 8) + 8);
    EXPECT_LE(first.height, 16384);

    // The 153rd level is the first of the second sheet, the last one the last of it.
    ASSERT_EQ(level({"render", "n1152.qx", "n1299.qx", "-o", "alone"}).exitCode, 0);
    // Answers with a bool instead of asserting, so that the last check can demand a difference.
    // That one shows that the comparison does tell these pictures apart.
    const auto sameAs = [](const RgbImage& sheet, int left, int top, const RgbImage& picture) {
        for (int y = 0; y < picture.height; ++y) {
            for (int x = 0; x < picture.width; ++x) {
                if (pixelAt(sheet, left + x, top + y) != pixelAt(picture, x, y)) {
                    return false;
                }
            }
        }
        return true;
    };
    EXPECT_TRUE(sameAs(second, 8, 8, png(work / "alone/n1152.png")));
    // n1299 is number 147 counted from 0 on the second sheet: 147 = 36 * 4 + 3, so it stands in
    // row 36 and column 3, with steps of 328 and 228 pixels after the margin of 8.
    EXPECT_TRUE(sameAs(second, 8 + 3 * 328, 8 + 36 * 228, png(work / "alone/n1299.png")));
    EXPECT_FALSE(sameAs(second, 8, 8, png(work / "alone/n1299.png")));
}

// "-" is standard output, the one device a picture is written to; a device or a link named
// as the output is refused with the reason, never replaced.
TEST_F(QxlevelTest, StandardOutputIsAskedForByNameAndNothingElseButAFileIsWritten) {
    writeFile(work / "one.qx", kGoodLevel);
    writeFile(work / "two.qx", kGoodLevel);
    ASSERT_EQ(level({"render", "one.qx"}).exitCode, 0);
    const test::ProgramResult piped = level({"render", "one.qx", "-o", "-"});
    EXPECT_EQ(piped.exitCode, 0) << piped.err;
    // The bytes have to match the file exactly, so no message or line end may be mixed into
    // standard output. Two levels fit through it only as one sheet; as separate pictures they are
    // refused.
    EXPECT_EQ(piped.out, readFile(work / "one.png"));
    const test::ProgramResult sheet = level({"render", "one.qx", "two.qx", "--sheet", "-"});
    EXPECT_EQ(sheet.exitCode, 0) << sheet.err;
    EXPECT_TRUE(sheet.out.starts_with("\x89PNG"));

    EXPECT_EQ(level({"render", "one.qx", "two.qx", "-o", "-"}).exitCode, 2);
    // A relative link target is resolved from the link's own folder, so link.png leads to the
    // picture drawn above. null.png has an ordinary picture name but leads to a device, so judging
    // by the name alone would not be enough.
    std::filesystem::create_symlink("one.png", work / "link.png");
    std::filesystem::create_symlink("/dev/null", work / "null.png");
    for (const char* output : {"/dev/null", "link.png", "null.png"}) {
        SCOPED_TRACE(output);
        const test::ProgramResult refused = level({"render", "one.qx", "-o", output});
        EXPECT_EQ(refused.exitCode, 2);
        // Success is the system's text for error number 0, so finding it would mean that the
        // refusal was worded from an error that never happened.
        EXPECT_EQ(refused.err.find("Success"), std::string::npos) << refused.err;
        EXPECT_NE(refused.err.find(output), std::string::npos) << refused.err;
    }
    // Saving by renaming a finished file over the name would replace the link or the device
    // itself. Both must still be what they were.
    EXPECT_TRUE(std::filesystem::is_symlink(work / "link.png"));
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
}

TEST_F(QxlevelTest, InfoCountsBricksByKindStartsAndHiddenBricks) {
    writeFile(work / "f.qx", levelText({"#1",  "15", "10", "#2",  "15", "10",  // A1 under A2
                                        "#21", "25", "10", "#22", "25", "10",  // C1 under C2
                                        "#1",  "35", "10", "#21", "35", "10",  // A1 shows
                                        "#0",  "45", "10", "45",  "10",        // black twice
                                        "$1",  "20", "30", "n",   "$2", "$1", "20",
                                        "40",  "e",  "$1", "20",  "50", "s"}));
    const test::ProgramResult result = level({"info", "f.qx"});
    EXPECT_EQ(result.exitCode, 0) << "warnings alone: " << result.err;
    EXPECT_NE(result.err.find("f.qx:5: warning: brick at (15, 10) placed again"), std::string::npos)
        << result.err;
    EXPECT_EQ(result.out,
              "f.qx: 36 lines\n"
              "  bricks: 8, 3 hidden under later ones\n"
              "    #0   black  2\n"
              "    #1   A1     2\n"
              "    #2   A2     1\n"
              "    #21  C1     2\n"
              "    #22  C2     1\n"
              "  start positions: 3\n"
              "    player 1 at (20, 30) facing n, line 24, replaced by line 29\n"
              "    player 1 at (20, 40) facing e, line 29, replaced by line 33\n"
              "    player 1 at (20, 50) facing s, line 33\n"
              "  unfinished start positions: 1\n"
              "    player 2, line 28\n");

    writeFile(work / "g.qx", levelText({"#1", "15", "10"}));
    const test::ProgramResult unfinished = level({"info", "g.qx"});
    EXPECT_EQ(unfinished.exitCode, 1);
    EXPECT_NE(unfinished.err.find("g.qx:3: no start position"), std::string::npos);

    // Files read only in part are not described as if the part were the whole.
    std::string many = "#1\r\n";
    for (int i = 0; i < 300; ++i)
        many += "x\r\n";
    writeFile(work / "many.qx", many);
    writeFile(work / "picture.qx", "\x89PNG\r\n\x1a\n");
    const test::ProgramResult partial = level({"info", "many.qx", "picture.qx"});
    EXPECT_EQ(partial.exitCode, 1);
    EXPECT_EQ(partial.out, "");
    EXPECT_NE(partial.err.find("many.qx:102: more than 100 problems"), std::string::npos)
        << partial.err;
    EXPECT_NE(partial.err.find("picture.qx:1: not a level file"), std::string::npos) << partial.err;
}

TEST(LevelInfo, ABrickShowingAroundALaterCrossIsNotHidden) {
    // All three bricks share one cell. The test calls the reader and the counting directly,
    // without starting the program, and the span is only a view of text, which must therefore stay
    // alive while it is read.
    const std::string text = levelText({"#1", "15", "10", "#21", "15", "10", "#23", "15", "10"});
    const LevelReading reading =
        readLevel(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    const LevelInfo info = levelInfo(reading.records);
    EXPECT_EQ(info.bricks, 3);
    EXPECT_EQ(info.hiddenBricks, 1) << "C1 under C3; A1 shows around both crosses";
}

// Each entry breaks one rule, and the message must name the option as it was typed, so -j and
// --jobs differ. A word after an option that needs a value is taken as that value even when it
// starts with a dash, which is why -3 is reported as a wrong size and not as an unknown option.
TEST_F(QxlevelTest, UsageErrorsAreExitTwo) {
    writeFile(work / "a.qx", kGoodLevel);
    const struct {
        std::vector<std::string> words;
        std::string message;
    } cases[] = {
        {{}, "no command given"},
        {{"frob", "a.qx"}, "unknown command 'frob'"},
        {{"check"}, "no level file given"},
        {{"check", "--exact", "a.qx"}, "the options of render do not go with check"},
        {{"render", "--scale", "9", "a.qx"}, "--scale takes a whole number from 1 to 8, not '9'"},
        {{"render", "--scale=x", "a.qx"}, "--scale takes a whole number from 1 to 8, not 'x'"},
        {{"render", "a.qx", "--scale"}, "option '--scale' needs a value"},
        {{"render", "--size", "0", "a.qx"}, "--size takes a whole number from 1 to 4096, not '0'"},
        {{"render", "--size=4097", "a.qx"},
         "--size takes a whole number from 1 to 4096, not '4097'"},
        {{"render", "--size", "-3", "a.qx"},
         "--size takes a whole number from 1 to 4096, not '-3'"},
        {{"render", "--size", "64", "--scale", "2", "a.qx"},
         "--size and --scale do not go together"},
        {{"render", "--size", "64", "--sheet", "s.png", "a.qx"},
         "--size and --sheet do not go together"},
        {{"info", "--size", "64", "a.qx"}, "the options of render do not go with info"},
        {{"render", "--bogus", "a.qx"}, "unknown option '--bogus'"},
        {{"render", "-x", "a.qx"}, "unknown option '-x'"},
        {{"render", "--exact=yes", "a.qx"}, "option '--exact' takes no value"},
        {{"render", "--background", "b.pcx", "--no-background", "a.qx"},
         "--background and --no-background do not go together"},
        {{"render", "-o", "x.png", "--sheet", "y.png", "a.qx"},
         "-o and --sheet do not go together"},
        {{"render", "-j", "0", "a.qx"}, "-j takes a whole number from 1 to 256, not '0'"},
        {{"render", "--jobs=many", "a.qx"},
         "--jobs takes a whole number from 1 to 256, not 'many'"},
        {{"info", "-j4", "a.qx"}, "the options of render do not go with info"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const test::ProgramResult result = level(c.words);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.out, "");
        // Only the first line is compared in full, with the program's name in front; the hint to
        // --help may stand anywhere after it.
        EXPECT_EQ(result.err.substr(0, result.err.find('\n')), "qxlevel: " + c.message);
        EXPECT_NE(result.err.find("Try 'qxlevel --help'"), std::string::npos);
    }
    // A single check after the loop is enough: no entry may draw a picture, so a.png would exist
    // if one of them had gone ahead.
    EXPECT_FALSE(std::filesystem::exists(work / "a.png"));

    const test::ProgramResult help = level({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.substr(0, 22), "Usage: qxlevel render ");
    EXPECT_NE(help.out.find("Exit status: 0"), std::string::npos);
    const test::ProgramResult version = level({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    // The version is joined to the text while compiling, so the macro has to be a string literal.
    EXPECT_EQ(version.out, "qxlevel (qxtools) " QX_PROJECT_VERSION "\n");
}

}  // namespace
}  // namespace qx

namespace qx {
namespace {

// check holds level files to the names the game takes, as the editor and its chooser do;
// a file of another extension may be checked all the same.
TEST_F(QxlevelTest, CheckTellsOfANameTheGameCannotTake) {
    // The refused names hold a letter beyond ASCII, nine characters before the extension, and a
    // space. castle.txt holds a good level and is not told of, because the rule is applied only to
    // names that end in .qx.
    const struct {
        const char* file;
        bool told;
    } cases[] = {{"castle.qx", false},      {"CASTLE2.QX", false},  {"castle.txt", false},
                 {"ch\u00e2teau.qx", true}, {"LEVEL0001.QX", true}, {"my castle.qx", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        writeFile(work / c.file, kGoodLevel);
        const test::ProgramResult result = level({"check", c.file});
        EXPECT_EQ(result.exitCode, c.told ? 1 : 0) << result.out << result.err;
        // Comparing the two truth values checks both directions at once: the message must be there
        // for a refused name and must be absent for an accepted one.
        EXPECT_EQ(
            result.out.find("the game cannot take this file by its name") != std::string::npos,
            c.told)
            << result.out;
    }
}

}  // namespace
}  // namespace qx
