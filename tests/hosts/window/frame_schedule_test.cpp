/*
 * Checks the timing rules of the window: when a text screen has to be redrawn for blinking, and
 * how a wait is cut into steps. The blink tests start from a screen where nothing blinks and
 * switch on one cause at a time, so each is seen alone. The wait tests check single plans first,
 * then follow plans one after another to the wake time.
 */
#include "hosts/window/frame_schedule.h"

#include <gtest/gtest.h>

#include "pc/clock.h"

namespace qx {
namespace {

Adapter textScreenWithHiddenCursor() {
    Adapter adapter;
    adapter.setMode(kTextMode);
    // Bit 5 of the cursor's start line hides the cursor, as on a VGA.
    adapter.cursorStart = 0x20;
    return adapter;
}

TEST(FrameScheduleTest, AStillScreenNeverNeedsABlinkRedraw) {
    Adapter graphics;
    graphics.setMode(kGraphicsMode);
    Adapter text = textScreenWithHiddenCursor();
    for (const Adapter* adapter : {&graphics, &text}) {
        EXPECT_FALSE(screenBlinks(*adapter));
        // These frames cover the four mixes of phases: the cursor's turns every 8 frames and the
        // text's every 16. Both must still read as on, since nothing on screen shows them.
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
    // The next turn is strictly later: at frame 8, itself a turn, the answer is 16.
    EXPECT_EQ(nextBlinkFrame(adapter, 8), 16u);
    EXPECT_TRUE(visibleBlinkPhase(adapter, blinkPhaseAt(3)).cursorOn);
    EXPECT_FALSE(visibleBlinkPhase(adapter, blinkPhaseAt(9)).cursorOn);
    // Text that does not blink keeps its phase fixed.
    EXPECT_TRUE(visibleBlinkPhase(adapter, blinkPhaseAt(20)).textOn);
}

TEST(FrameScheduleTest, ABlinkingCellTurnsEverySixteenFrames) {
    Adapter adapter = textScreenWithHiddenCursor();
    // Bit 7 of the attribute is the blink bit: 0x8C is 0x80 plus colour 0x0C. A single such cell
    // is enough to make the screen blink.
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
    // Rows count from 0, so this is the first row below the screen.
    adapter.cursorRow = kTextRows;
    EXPECT_FALSE(screenBlinks(adapter));
}

// A wait never blocks past its wake: whole milliseconds in the event wait, then the
// rest slept to the nanosecond.
TEST(FrameScheduleTest, WaitsEndAtTheWakeAndStopAtTheLimit) {
    struct Case {
        uint64_t now;
        uint64_t wake;
        WaitPlan plan;
    };
    // A plan either blocks or sleeps, not both: 1'999'999 ns gives 1 ms of blocking, and the
    // remaining 999'999 ns are left to the next plan. A wake already past gives an empty plan, and
    // a distant one is cut to the 250 ms limit.
    const Case cases[] = {
        {1000, 1000, {0, 0}},
        {2000, 1000, {0, 0}},
        {0, 1, {0, 1}},
        {0, 999'999, {0, 999'999}},
        {0, 1'000'000, {1, 0}},
        {0, 1'999'999, {1, 0}},
        {5, frameStartNs(1), {14, 0}},  // 14.27 ms: 14 blocked, then 0.27 ms slept
        {frameStartNs(1) - 270'000, frameStartNs(1), {0, 270'000}},
        {0, UINT64_MAX, {250, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(planWait(c.now, c.wake, 250), c.plan) << c.now << " to " << c.wake;
    }
}

// Following the plans from any start reaches the wake exactly, however it is cut.
TEST(FrameScheduleTest, FollowedPlansArriveExactly) {
    for (uint64_t start : {0ull, 123ull, 999'999ull, 5'000'001ull}) {
        uint64_t wake = start + frameStartNs(3) + 17;
        uint64_t now = start;
        int steps = 0;
        // The empty plan marks arrival. With a limit of 4 ms, a wait of about 42.8 ms takes ten
        // blocks of 4 ms, one of 2 ms and a sleep for the rest.
        for (WaitPlan plan = planWait(now, wake, 4); !(plan == WaitPlan{});
             plan = planWait(now, wake, 4)) {
            now +=
                plan.blockMs > 0 ? static_cast<uint64_t>(plan.blockMs) * 1'000'000 : plan.sleepNs;
            ASSERT_LE(now, wake);
            // Stops the test if a plan makes no progress, which would otherwise loop for ever.
            ASSERT_LT(++steps, 100);
        }
        EXPECT_EQ(now, wake);
    }
}

TEST(FrameScheduleTest, SixtyFourFramesLastAboutNineHundredThirteenMilliseconds) {
    // That is about 14.268 ms a frame, near 70 Hz. The tolerance is tight enough to catch a
    // rounded frame length: 14.27 ms would give 913.28.
    EXPECT_NEAR(static_cast<double>(frameStartNs(64)) / 1e6, 913.17, 0.01);
}

}  // namespace
}  // namespace qx
