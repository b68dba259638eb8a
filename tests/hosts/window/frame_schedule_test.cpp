#include "hosts/window/frame_schedule.h"

#include <gtest/gtest.h>

#include "pc/clock.h"

namespace qx {
namespace {

Adapter textScreenWithHiddenCursor() {
    Adapter adapter;
    adapter.setMode(kTextMode);
    adapter.cursorStart = 0x20;
    return adapter;
}

TEST(FrameScheduleTest, AStillScreenNeverNeedsABlinkRedraw) {
    Adapter graphics;
    graphics.setMode(kGraphicsMode);
    Adapter text = textScreenWithHiddenCursor();
    for (const Adapter* adapter : {&graphics, &text}) {
        EXPECT_FALSE(screenBlinks(*adapter));
        for (uint64_t frame : {0u, 8u, 16u, 24u}) {
            BlinkPhase phase = visibleBlinkPhase(*adapter, blinkPhaseAt(frame));
            EXPECT_TRUE(phase.cursorOn && phase.textOn) << frame;
        }
    }
}

TEST(FrameScheduleTest, AShownCursorTurnsEveryEightFrames) {
    Adapter adapter = textScreenWithHiddenCursor();
    adapter.cursorStart = 6;
    adapter.cursorEnd = 7;
    EXPECT_TRUE(screenBlinks(adapter));
    EXPECT_EQ(nextBlinkFrame(adapter, 0), 8u);
    EXPECT_EQ(nextBlinkFrame(adapter, 7), 8u);
    EXPECT_EQ(nextBlinkFrame(adapter, 8), 16u);
    EXPECT_TRUE(visibleBlinkPhase(adapter, blinkPhaseAt(3)).cursorOn);
    EXPECT_FALSE(visibleBlinkPhase(adapter, blinkPhaseAt(9)).cursorOn);
    // Text that does not blink keeps its phase fixed.
    EXPECT_TRUE(visibleBlinkPhase(adapter, blinkPhaseAt(20)).textOn);
}

TEST(FrameScheduleTest, ABlinkingCellTurnsEverySixteenFrames) {
    Adapter adapter = textScreenWithHiddenCursor();
    adapter.text[1234].attribute = 0x8C;
    EXPECT_TRUE(screenBlinks(adapter));
    EXPECT_EQ(nextBlinkFrame(adapter, 5), 16u);
    EXPECT_EQ(nextBlinkFrame(adapter, 16), 32u);
    EXPECT_FALSE(visibleBlinkPhase(adapter, blinkPhaseAt(20)).textOn);
    EXPECT_TRUE(visibleBlinkPhase(adapter, blinkPhaseAt(20)).cursorOn);
}

TEST(FrameScheduleTest, ACursorOffTheScreenDoesNotBlink) {
    Adapter adapter = textScreenWithHiddenCursor();
    adapter.cursorStart = 6;
    adapter.cursorRow = kTextRows;
    EXPECT_FALSE(screenBlinks(adapter));
}

TEST(FrameScheduleTest, WaitsRoundUpToTheWakeAndStopAtTheLimit) {
    EXPECT_EQ(waitTimeoutMs(1000, 1000, 250), 0);
    EXPECT_EQ(waitTimeoutMs(2000, 1000, 250), 0);
    EXPECT_EQ(waitTimeoutMs(0, 1, 250), 1);
    EXPECT_EQ(waitTimeoutMs(0, 1'000'000, 250), 1);
    EXPECT_EQ(waitTimeoutMs(0, 1'000'001, 250), 2);
    EXPECT_EQ(waitTimeoutMs(0, frameStartNs(1), 250), 15);  // 14.27 ms
    EXPECT_EQ(waitTimeoutMs(0, UINT64_MAX, 250), 250);
}

TEST(FrameScheduleTest, SixtyFourFramesLastAboutNineHundredThirteenMilliseconds) {
    EXPECT_NEAR(static_cast<double>(frameStartNs(64)) / 1e6, 913.17, 0.01);
}

}  // namespace
}  // namespace qx
