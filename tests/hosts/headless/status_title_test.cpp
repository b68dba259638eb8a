#include "hosts/common/status_title.h"

#include <gtest/gtest.h>

namespace qx {
namespace {

ProgramStatus editing(int16_t x, int16_t y, int brickKindCode) {
    ProgramStatus status;
    status.programName = "qxeditor";
    status.fileName = "LEVEL1.QX";
    status.isEditing = true;
    status.cursorX = x;
    status.cursorY = y;
    status.brickKindCode = brickKindCode;
    return status;
}

TEST(StatusTitle, NamesTheProgramItsFileAndWhatTheEditorIsAt) {
    ProgramStatus none;
    ProgramStatus help;
    help.programName = "qxeditor";
    help.fileName = "CASTLE.QX";
    ProgramStatus setC = editing(295, 170, 27);
    setC.startPositions[1] = {true, 100, 50, 'w'};
    ProgramStatus placing = editing(28, 22, -1);
    placing.inStartPositionMode = true;
    placing.placingPlayer = 2;
    placing.startPositions = {StartPositionMark{true, 1, 2, 'n'},
                              StartPositionMark{true, 3, 4, 's'}};
    ProgramStatus unsaveable;
    unsaveable.programName = "qxsetup";
    unsaveable.fileName = "setup.qx1";
    unsaveable.warning = "CANNOT BE SAVED HERE: setup.qx1: is read-only";
    ProgramStatus oddName = help;
    oddName.fileName = "\x01\x82T\x1b.QX";  // code page 437: a smiley, e acute, ESC's arrow

    const struct {
        ProgramStatus status;
        std::string title;
    } cases[] = {
        {none, "qxdemo"},
        {help, "qxeditor - CASTLE.QX"},
        {editing(15, 10, 1), "qxeditor - LEVEL1.QX - 15,10 - brick A1 - no start position"},
        {editing(25, 20, 0), "qxeditor - LEVEL1.QX - 25,20 - brick black - no start position"},
        {setC, "qxeditor - LEVEL1.QX - 295,170 - brick C7 - start position: 2"},
        {editing(15, 10, -1), "qxeditor - LEVEL1.QX - 15,10 - no brick - no start position"},
        {placing, "qxeditor - LEVEL1.QX - 28,22 - placing player 2 - start positions: 1, 2"},
        {oddName, "qxeditor - \u263A\u00E9T\u2190.QX"},
        {unsaveable, "qxsetup - setup.qx1 - CANNOT BE SAVED HERE: setup.qx1: is read-only"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(statusTitle(c.status, "qxdemo"), c.title);
}

}  // namespace
}  // namespace qx
