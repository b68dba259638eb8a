// The mouse in qxeditor, run headless with clicks and drags at PC pixels: each run writes
// exactly the bytes, and leaves exactly the screen, of the run with the keys that do the
// same.
#include <gtest/gtest.h>

#include <string>

#include "tests/editor/editor_test_support.h"
#include "tests/support/program_run.h"

namespace qx {
namespace {

using test::readFile;
using test::TempFolder;

struct MouseRun {
    std::string name;
    std::string mouse;  // keys with clicks and drags
    std::string keys;   // the keys alone that do the same
};

void PrintTo(const MouseRun& run, std::ostream* os) {
    *os << run.name;
}

class QxeditorMouseTest : public testing::TestWithParam<MouseRun> {
  protected:
    QxeditorMouseTest() {
        test::installBackground(mouse.path());
        test::installBackground(keys.path());
    }

    // The level file and the screen a session leaves, typing script after the help screen.
    std::pair<std::string, std::string> session(const std::filesystem::path& folder,
                                                const std::string& script) {
        const test::ProgramResult result = test::runHeadless(
            "qxeditor", {"castle"}, "<Enter>" + script + "<Shot last>", folder, aux.path());
        EXPECT_EQ(result.exitCode, 255) << "editing when the keys ran out: " << result.err;
        return {readFile(folder / "CASTLE.QX"), readFile(aux / "shots/last.vga")};
    }

    TempFolder mouse{"qxmouse-"};
    TempFolder keys{"qxmouse-"};
    TempFolder aux{"qxmouse-"};
};

TEST_P(QxeditorMouseTest, WritesAndShowsWhatTheKeysDo) {
    const auto [mouseFile, mouseScreen] = session(mouse.path(), GetParam().mouse);
    const auto [keysFile, keysScreen] = session(keys.path(), GetParam().keys);
    EXPECT_EQ(mouseFile, keysFile);
    EXPECT_EQ(mouseScreen, keysScreen) << "the bricks, the tool bar and the cursor's markers";
}

INSTANTIATE_TEST_SUITE_P(
    Table, QxeditorMouseTest,
    testing::Values(
        MouseRun{"ClickPlacesOnTheCellAndLeavesTheCursorThere", "<Click 50 45>",
                 "<Right*3><Down*3><Space>"},
        MouseRun{"ClicksOnTheCellsEdges", "<Click 15 10><Click 304 179><Click 24 19>",
                 "<Space><Right*28><Down*16><Space><Left*28><Up*16><Space>"},
        MouseRun{"DragPlacesOnceInEachCellEntered", "b2<Drag 50 45 90 45>",
                 "b2<Right*3><Down*3><Space><Right><Space><Right><Space><Right><Space><Right>"
                 "<Space>"},
        MouseRun{"DragWithinOneCellPlacesOnce", "<Drag 46 41 54 49>", "<Right*3><Down*3><Space>"},
        // The line from (20, 15) to (50, 35) crosses six cells, each entered once.
        MouseRun{"DiagonalDragEntersTheCellsOnItsLine", "<Drag 20 15 50 35>",
                 "<Space><Right><Space><Down><Space><Right><Space><Down><Space><Right><Space>"},
        MouseRun{"DragBackwards", "c<Drag 90 100 60 100>",
                 "c<Right*7><Down*9><Space><Left><Space><Left><Space><Left><Space>"},
        MouseRun{"StartPositionGoesToThePixel", "!<Click 100 100><Space>n",
                 "!<Right*85><Down*90><Space>n"},
        MouseRun{"StartPositionOfPlayerTwoDragged", "<Right*2>\"<Drag 40 40 33 12><Space>w",
                 "<Right*2>\"<Right*5><Down*30><Left*7><Up*28><Space>w"},
        MouseRun{"NoKindAfterAStartOnlyMovesTheCursor", "!<Space>n<Click 50 45>4<Space>",
                 "!<Space>n<Right*3><Down*3>4<Space>"},
        MouseRun{"OutsideThePlayFieldNothingHappens",
                 "<Click 5 5><Click 310 190><Click 100 185><Drag 0 0 14 199><Space>", "<Space>"},
        MouseRun{"ADragFromOutsidePlacesFromTheFirstCellEntered", "<Drag 5 45 30 45>",
                 "<Down*3><Space><Right><Space>"},
        MouseRun{"WhileTheDirectionIsAwaitedNothingHappens", "!<Space><Click 100 100>e",
                 "!<Space>e"},
        MouseRun{"KeysAfterAClickComeAfterItsKeys", "<Click 50 45>3<Space><Down><Space>",
                 "<Right*3><Down*3><Space>3<Space><Down><Space>"}));

}  // namespace
}  // namespace qx
