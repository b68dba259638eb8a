// Undo (BACKSPACE) and redo (Ctrl+Y) in qxeditor, run headless as a person would type them:
// the level file against the bytes it held before the records taken back, and the screen
// against qxlevel's picture of those bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "hosts/common/screen_render.h"
#include "tests/editor/editor_test_support.h"
#include "tests/hosts/headless/png_reader.h"
#include "tests/support/program_run.h"

namespace qx {
namespace {

using test::readFile;
using test::TempFolder;

constexpr int kWidth = 320;

// A session of the table: its keys, which end in Edit mode, and where they leave the cursor.
struct UndoSession {
    std::string name;
    std::string keys;
    int cursorX;
    int cursorY;
};

void PrintTo(const UndoSession& session, std::ostream* os) {
    *os << session.name;
}

// The level file cut into what the editor writes at once: a brick code, a brick's X and Y,
// a start position's head, or its X, Y and direction.
std::vector<std::string> recordsOf(const std::string& file) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < file.size();) {
        const size_t end = file.find("\r\n", at);
        lines.push_back(file.substr(at, end + 2 - at));
        at = end + 2;
    }
    std::vector<std::string> records;
    for (size_t i = 0; i < lines.size();) {
        size_t count = 1;
        if (lines[i][0] >= '0' && lines[i][0] <= '9')
            count = !records.empty() && records.back()[0] == '$' ? 3 : 2;
        std::string record;
        for (size_t k = 0; k < count && i < lines.size(); ++k)
            record += lines[i++];
        records.push_back(record);
    }
    return records;
}

std::string firstRecords(const std::vector<std::string>& records, size_t count) {
    std::string text;
    for (size_t i = 0; i < std::min(count, records.size()); ++i)
        text += records[i];
    return text;
}

// The pixels of a 320x200 picture right of the left margin and below the top one, where
// the cursor's markers are drawn: the play field, the tool bar and the frame.
std::vector<uint8_t> belowTheMargins(const RgbImage& image) {
    std::vector<uint8_t> pixels;
    for (int y = 10; y < image.height; ++y) {
        const auto row = image.pixels.begin() + (static_cast<ptrdiff_t>(y) * image.width) * 3;
        pixels.insert(pixels.end(), row + 15 * 3, row + image.width * 3);
    }
    return pixels;
}

std::string vgaBelowTheMargins(const std::string& vga) {
    std::string pixels;
    for (int y = 10; y < 200; ++y)
        pixels += vga.substr(static_cast<size_t>(y * kWidth + 15), kWidth - 15);
    return pixels;
}

class QxeditorUndoTest : public testing::TestWithParam<UndoSession> {
  protected:
    QxeditorUndoTest() { test::installBackground(work.path()); }

    // A new session of LEVEL.QX with these keys after the help screen; the run ends when
    // the keys run out, so the file stays as the keys left it.
    std::string session(const std::string& keys) {
        std::filesystem::remove(work / "LEVEL.QX");
        const test::ProgramResult result =
            test::runHeadless("qxeditor", {"level"}, "<Enter>" + keys, work.path(), aux.path());
        EXPECT_EQ(result.exitCode, 255) << result.err;
        return readFile(work / "LEVEL.QX");
    }

    std::string continued(const std::string& bytes, const std::string& keys) {
        test::writeFile(work / "LEVEL.QX", bytes);
        const test::ProgramResult result = test::runHeadless(
            "qxeditor", {"--continue", "level"}, "<Enter>" + keys, work.path(), aux.path());
        EXPECT_EQ(result.exitCode, 255) << result.err;
        return readFile(work / "LEVEL.QX");
    }

    // qxlevel's exact picture of the level file's bytes (a level without a start position
    // is drawn too, and told as check tells it; the picture is written: exit 0).
    RgbImage rendered(const std::string& bytes) {
        test::writeFile(work / "RENDER.QX", bytes);
        const test::ProgramResult result =
            test::runProgram("qxlevel", {"render", "--exact", "RENDER.QX", "-o", "render.png"},
                             work.path(), aux.path());
        EXPECT_EQ(result.exitCode, 0) << result.err;
        return readPng(work / "render.png").value_or(RgbImage{});
    }

    RgbImage shotPng(const std::string& name) {
        return readPng(aux / "shots" / (name + ".png")).value_or(RgbImage{});
    }
    std::string shotVga(const std::string& name) {
        return readFile(aux / "shots" / (name + ".vga"));
    }

    // The cursor's markers stand at (x, y): the grid markers in Edit mode, the fine ones in
    // start-position mode.
    void expectCursorAt(const std::string& vga, int x, int y, bool startPositionMode) {
        ASSERT_EQ(vga.size(), 64000u);
        auto at = [&](int px, int py) {
            return static_cast<int>(static_cast<uint8_t>(vga[py * kWidth + px]));
        };
        if (startPositionMode) {
            EXPECT_EQ((std::vector<int>{at(x, 3), at(x, 4), at(x, 5), at(x, 6)}),
                      (std::vector<int>{24, 25, 25, 26}));
            EXPECT_EQ((std::vector<int>{at(5, y), at(6, y), at(9, y)}),
                      (std::vector<int>{25, 26, 27}));
        } else {
            EXPECT_EQ((std::vector<int>{at(x, 3), at(x + 9, 3), at(x + 4, 4), at(x + 9, 6)}),
                      (std::vector<int>{24, 25, 25, 26}));
            EXPECT_EQ((std::vector<int>{at(5, y), at(9, y), at(7, y + 4), at(9, y + 9)}),
                      (std::vector<int>{24, 25, 25, 26}));
        }
    }

    TempFolder work{"qxundo-"};
    TempFolder aux{"qxundo-"};
};

TEST_P(QxeditorUndoTest, UndoGivesTheBytesBeforeTheRecordsAndTheirScreenAndRedoGivesThemBack) {
    const UndoSession& s = GetParam();
    const std::string whole = session(s.keys + "<Shot whole>");
    const std::vector<std::string> records = recordsOf(whole);
    ASSERT_GE(records.size(), 4u);
    ASSERT_EQ(firstRecords(records, records.size()), whole);
    const std::string wholeVga = shotVga("whole");

    const size_t all = records.size() - 1;  // every record but the first line
    std::vector<size_t> counts = {1, 2, 3, all, all + 1, all + 5};
    for (size_t n : counts) {
        SCOPED_TRACE("undo " + std::to_string(n));
        const std::string undo = "<Bksp*" + std::to_string(n) + ">";
        const size_t left = records.size() - std::min(n, all);
        const std::string before = firstRecords(records, left);

        EXPECT_EQ(session(s.keys + undo + "<Shot undone>"), before);
        EXPECT_EQ(belowTheMargins(shotPng("undone")), belowTheMargins(rendered(before)))
            << "the screen of those bytes";
        // A start position begun and not completed leaves start-position mode.
        const bool startPositionMode = records[left - 1][0] == '$';
        expectCursorAt(shotVga("undone"), s.cursorX, s.cursorY, startPositionMode);

        const std::string redo = "<Ctrl+Y*" + std::to_string(n) + ">";
        EXPECT_EQ(session(s.keys + undo + redo + "<Shot redone>"), whole) << "redo";
        EXPECT_EQ(vgaBelowTheMargins(shotVga("redone")), vgaBelowTheMargins(wholeVga));
        expectCursorAt(shotVga("redone"), s.cursorX, s.cursorY, false);
    }
}

TEST_P(QxeditorUndoTest, UndoThenNewKeysWritesWhatAFreshSessionOfThatFileWrites) {
    const UndoSession& s = GetParam();
    const std::vector<std::string> records = recordsOf(session(s.keys));
    // The cursor goes to the top-left pixel first, from either mode; the redo at the end
    // finds nothing to write, as new records came after the undo.
    const std::string more =
        "<Left*300><Up*300>5<Right*2><Down><Space>!<Right><Down*3><Space>s<Space>4<Space><Ctrl+Y>"
        "<Shot after>";
    for (size_t n : {size_t{1}, size_t{3}, records.size()}) {
        SCOPED_TRACE("undo " + std::to_string(n));
        const std::string before =
            firstRecords(records, records.size() - std::min(n, records.size() - 1));
        const std::string undone = session(s.keys + "<Bksp*" + std::to_string(n) + ">" + more);
        const std::string undoneVga = shotVga("after");
        EXPECT_EQ(undone.substr(0, before.size()), before);
        EXPECT_EQ(undone, continued(before, more));
        EXPECT_EQ(vgaBelowTheMargins(undoneVga), vgaBelowTheMargins(shotVga("after")));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, QxeditorUndoTest,
    testing::Values(
        UndoSession{"BricksAndKinds", "<Space><Right><Space>b3<Down><Space>c<Right><Space>0<Space>",
                    35, 20},
        UndoSession{"StartPositions",
                    "<Space>!<Right*3><Down*2><Space>e2<Right><Space>\"<Right*40><Down*33><Space>w",
                    65, 40},
        UndoSession{"UnfinishedStartAndBricksOnIt", "b!<Right*2>1<Space>!<Space>n<Down><Space>", 15,
                    20}),
    [](const testing::TestParamInfo<UndoSession>& info) { return info.param.name; });

class QxeditorUndoEdgesTest : public testing::Test {
  protected:
    QxeditorUndoEdgesTest() { test::installBackground(work.path()); }

    test::ProgramResult run(const std::vector<std::string>& words, const std::string& keys) {
        return test::runHeadless("qxeditor", words, "<Enter>" + keys, work.path(), aux.path());
    }

    TempFolder work{"qxundo-"};
    TempFolder aux{"qxundo-"};
};

TEST_F(QxeditorUndoEdgesTest, WithNothingToTakeBackNothingHappens) {
    EXPECT_EQ(run({"level"}, "<Shot fresh><Bksp*3><Ctrl+Y><Shot after>").exitCode, 255);
    EXPECT_EQ(readFile(work / "LEVEL.QX"), test::levelText({"#1"})) << "the first line stays";
    EXPECT_EQ(readFile(aux / "shots/after.vga"), readFile(aux / "shots/fresh.vga"));
    EXPECT_EQ(readFile(aux / "shots/after.dac"), readFile(aux / "shots/fresh.dac"));
}

TEST_F(QxeditorUndoEdgesTest, ExtendedKeysWithTheSameCodesAreNoUndoOrRedo) {
    // Alt+P gives 0 then 25, the code of Ctrl+Y; a scan code of 8 acts as nothing either.
    EXPECT_EQ(run({"level"}, "<Space><Right><Space><Bksp><#0><#25><#0><#8>").exitCode, 255);
    EXPECT_EQ(readFile(work / "LEVEL.QX"), test::levelText({"#1", "15", "10"}));
}

TEST_F(QxeditorUndoEdgesTest, UndoGoesBackPastTheStartOfAContinuedRunAndEscPutsTheFileBack) {
    const std::string old = test::levelText({"#1", "15", "10", "$1", "20", "30", "e", "#2"});
    test::writeFile(work / "LEVEL.QX", old);
    EXPECT_EQ(run({"--continue", "level"}, "<Space><Bksp*3>").exitCode, 255);
    EXPECT_EQ(readFile(work / "LEVEL.QX"), test::levelText({"#1", "15", "10", "$1"}));

    test::writeFile(work / "LEVEL.QX", old);
    EXPECT_EQ(run({"--continue", "level"}, "<Bksp*9><Shot first>").exitCode, 255);
    EXPECT_EQ(readFile(work / "LEVEL.QX"), test::levelText({"#1"}));

    test::writeFile(work / "LEVEL.QX", old);
    EXPECT_EQ(run({"--continue", "level"}, "<Bksp*3>3<Space><Esc>").exitCode, 0);
    EXPECT_EQ(readFile(work / "LEVEL.QX"), old) << "ESC gives back the bytes the run began with";

    test::writeFile(work / "LEVEL.QX", old);
    EXPECT_EQ(run({"--continue", "level"}, "<Bksp*2>Q").exitCode, 255)
        << "the start position taken back, Q is refused";
    EXPECT_EQ(readFile(work / "LEVEL.QX"), test::levelText({"#1", "15", "10", "$1"}));
}

}  // namespace
}  // namespace qx
