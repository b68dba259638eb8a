/*
 * Checks the title text and the guide rectangles that are worked out from a ProgramStatus. The
 * tests fill a status, mostly through editing(), change the fields they are about and compare what
 * the functions return. The title is compared as a whole string, while rectangles are judged by
 * paint order, colour, alpha and horizontal extent.
 */
#include "hosts/common/status_title.h"

#include <gtest/gtest.h>

#include "hosts/common/guides.h"
#include "hosts/common/pointer_editing.h"

namespace qx {
namespace {

// Fields not set here keep their defaults, so a title made from this status alone ends in "no
// start position".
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
    // Index 1 is player 2: the title counts from 1 and lists only the marks that are set.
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
    // Copied only after placing has its marks, so the expected title still lists 1 and 2.
    ProgramStatus awaiting = placing;
    awaiting.awaitingDirection = true;
    ProgramStatus undone = editing(15, 10, 1);
    undone.undone = "brick kind A1";
    ProgramStatus oddName = help;
    // A hex escape takes in every hex digit after it; T and the dot are none, so \x82 and \x1b end
    // where they should.
    oddName.fileName = "\x01\x82T\x1b.QX";  // code page 437: a smiley, e acute, ESC's arrow

    // An empty program name falls back to "qxdemo". Brick code 0 is black, -1 is no brick, and 27
    // is C7: two sets of ten, then the seventh.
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
        {awaiting,
         "qxeditor - LEVEL1.QX - 28,22 - placing player 2 - type n, s, e or w - start positions: "
         "1, 2"},
        {undone,
         "qxeditor - LEVEL1.QX - 15,10 - brick A1 - no start position - undid: brick kind A1"},
        {oddName, "qxeditor - \u263A\u00E9T\u2190.QX"},
        {unsaveable, "qxsetup - setup.qx1 - CANNOT BE SAVED HERE: setup.qx1: is read-only"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(statusTitle(c.status, "qxdemo"), c.title);
}

// A start mark on the cursor's cell is drawn over the cursor's outline, so that it reads.
TEST(Guides, AStartMarkOnTheCursorsCellIsDrawnOverItsOutline) {
    ProgramStatus status = editing(15, 10, 1);
    // The mark lies four rows below the cursor's corner (15,10), yet still in its cell.
    status.startPositions[0] = {true, 15, 14, 'e'};
    const std::vector<GuideRect> rects = guideRects(status, 320, 200, GuideMode::On);
    // The last rectangle painted on the mark's pixel is the mark's, not the outline's.
    const GuideRect* last = nullptr;
    for (const GuideRect& rect : rects) {
        // Right and bottom edges are exclusive: x 15 with width 1 covers pixel 15 alone.
        if (rect.x <= 15 && 15 < rect.x + rect.width && rect.y <= 14 && 14 < rect.y + rect.height)
            last = &rect;
    }
    ASSERT_NE(last, nullptr);
    EXPECT_NE(last->color, kGuideCursorColor);
}

// The faint outline of the cell under the mouse pointer: over the play field only.
TEST(Guides, ThePointersCellIsOutlinedFaintlyOnThePlayFieldOnly) {
    const ProgramStatus status = editing(15, 10, 1);
    const std::vector<GuideRect> rects = pointerGuideRects(status, 47, 42, 320, 200, GuideMode::On);
    // Without a rectangle the loop below would pass unchecked.
    ASSERT_FALSE(rects.empty());
    for (const GuideRect& rect : rects) {
        EXPECT_LT(rect.alpha, 255);
        EXPECT_GE(rect.x, 44);
        // The right edge is exclusive too, so columns 44 to 55 are allowed.
        EXPECT_LE(rect.x + rect.width, 56);
    }
    EXPECT_TRUE(pointerGuideRects(status, 5, 42, 320, 200, GuideMode::On).empty());
    EXPECT_TRUE(pointerGuideRects(status, 47, 42, 320, 200, GuideMode::Off).empty());
    // The title gives the cell's corner, not the pointer: 47,42 becomes 45,40.
    EXPECT_EQ(pointerTitle(status, PcPixel{47, 42}), "pointer 45,40");
    EXPECT_EQ(pointerTitle(status, PcPixel{5, 42}), "");
}

}  // namespace
}  // namespace qx
