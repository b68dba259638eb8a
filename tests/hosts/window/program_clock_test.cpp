#include "hosts/window/program_clock.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "graphics/vga.h"
#include "pc/clock.h"
#include "pc/machine.h"

namespace qx {
namespace {

constexpr uint64_t kMs = 1'000'000;

TEST(ProgramClockTest, AWaitEndsAtItsDeadlineHoweverLateTheHostReturns) {
    ProgramClock clock;
    EXPECT_EQ(clock.at(5 * kMs), 5 * kMs);
    // Asked at 5 ms for 10 ms; the host drew until 21 ms.
    clock.deadlineReached(5 * kMs, 15 * kMs, 21 * kMs);
    EXPECT_EQ(clock.at(21 * kMs), 15 * kMs);
    EXPECT_EQ(clock.at(22 * kMs), 16 * kMs);
    // The next wait, asked at 16 ms for 10 ms, absorbs the lag: on time in real time.
    clock.deadlineReached(16 * kMs, 26 * kMs, 26 * kMs);
    EXPECT_EQ(clock.lagNs(), 0u);
    EXPECT_EQ(clock.at(30 * kMs), 30 * kMs);
}

TEST(ProgramClockTest, ADeadlineAlreadyPastNeverTurnsTheClockBack) {
    ProgramClock clock;
    clock.deadlineReached(40 * kMs, 30 * kMs, 42 * kMs);
    EXPECT_EQ(clock.at(42 * kMs), 40 * kMs);
    clock.deadlineReached(40 * kMs, 40 * kMs, 40 * kMs);
    EXPECT_EQ(clock.at(40 * kMs), 40 * kMs);
}

// A keyboard poll that slept until something happened waited on the real clock.
TEST(ProgramClockTest, APollThatSleptComesLevelWithTheRealClock) {
    ProgramClock clock;
    clock.deadlineReached(0, 10 * kMs, 16 * kMs);
    EXPECT_EQ(clock.at(300 * kMs), 294 * kMs);
    clock.caughtUp();
    EXPECT_EQ(clock.at(300 * kMs), 300 * kMs);
}

// A model of the window host on a virtual real clock, whose drawing costs drawNs of real
// time inside the program's wait; it counts frames and ends waits as the window host does.
class DrawingHost : public Host {
  public:
    explicit DrawingHost(uint64_t drawNs) : drawNs_(drawNs) {}

    uint64_t nowNs() override { return clock_.at(real_); }

    void runUntil(Machine& machine, uint64_t deadlineNs, bool stopOnInput) override {
        (void)stopOnInput;
        const uint64_t asked = nowNs();
        for (;;) {
            const bool due = real_ >= deadlineNs;
            uint64_t frame = frameAt(due ? std::max(asked, deadlineNs) : nowNs());
            if (machine.adapter.changeCount != shownChange_ && lastFrame_ != frame) {
                presentedFrames.push_back(frame);
                shownChange_ = machine.adapter.changeCount;
                lastFrame_ = frame;
                real_ += drawNs_;
                if (presentedFrames.size() == stallAtPicture)
                    real_ += stallNs;
            }
            if (due) {
                clock_.deadlineReached(asked, deadlineNs, real_);
                return;
            }
            uint64_t nextFrame = frameStartNs(frameAt(nowNs()) + 1) + (real_ - nowNs());
            real_ = std::min(deadlineNs, nextFrame);
        }
    }

    uint64_t realNs() const { return real_; }

    std::vector<uint64_t> presentedFrames;
    // Holds the host up after drawing this picture, as another process taking the
    // processor would.
    size_t stallAtPicture = 0;
    uint64_t stallNs = 0;

  private:
    uint64_t drawNs_;
    uint64_t real_ = 0;
    ProgramClock clock_;
    uint64_t shownChange_ = 0;
    std::optional<uint64_t> lastFrame_;
};

struct FadeRun {
    std::vector<uint64_t> gaps;  // frames from one step's picture to the next
    uint64_t realNs = 0;         // real time from the fade's start to its last picture
};

FadeRun runFade(uint16_t delayMs, uint64_t drawNs, uint64_t stallNs = 0) {
    DrawingHost host(drawNs);
    host.stallAtPicture = 20;
    host.stallNs = stallNs;
    Machine machine(host, {}, ".");
    Vga vga(machine);
    vga.enterGraphicsMode();
    vga.savePalette();
    vga.blackOutPalette();
    waitForNextFrame(machine);  // shows the black screen
    size_t before = host.presentedFrames.size();
    uint64_t start = host.realNs();
    vga.fadeIn(delayMs);
    // Past the fade, so that its last step is shown too.
    waitForNextFrame(machine);
    std::vector<uint64_t> frames(host.presentedFrames.begin() + static_cast<long>(before),
                                 host.presentedFrames.end());
    FadeRun run;
    for (size_t i = 1; i < frames.size(); ++i)
        run.gaps.push_back(frames[i] - frames[i - 1]);
    run.realNs = host.realNs() - start;
    return run;
}

std::vector<uint64_t> stepGaps(uint16_t delayMs, uint64_t drawNs) {
    return runFade(delayMs, drawNs).gaps;
}

// Every step of a fade is one frame, whatever the drawing costs, as long as the step's
// delay and the drawing each fit in a frame.
TEST(ProgramClockTest, DrawingNeverStretchesAFadeStep) {
    for (uint16_t delay : {0, 1, 10}) {
        for (uint64_t draw : {uint64_t{0}, 3 * kMs, 13 * kMs / 2, 12 * kMs}) {
            std::vector<uint64_t> gaps = stepGaps(delay, draw);
            ASSERT_EQ(gaps.size(), 63u) << delay << " ms, drawing " << draw;
            for (uint64_t gap : gaps)
                ASSERT_EQ(gap, 1u) << delay << " ms, drawing " << draw;
        }
    }
}

// A host held up for three frames in the middle of a fade catches up: every step still
// gets a picture of its own, and the fade ends no later than the hold-up.
TEST(ProgramClockTest, AHostHeldUpCatchesUpWithoutLosingAStep) {
    for (uint16_t delay : {0, 10}) {
        FadeRun run = runFade(delay, 5 * kMs, 43 * kMs);
        ASSERT_EQ(run.gaps.size(), 63u) << delay;
        for (uint64_t gap : run.gaps)
            ASSERT_EQ(gap, 1u) << delay;
        EXPECT_LE(run.realNs, frameStartNs(66) + 43 * kMs) << delay;
    }
}

// Drawing the frame a retrace wait ends at is not charged to the program: the retrace
// returns at the frame's start on its clock, and a delay asked for then ends, in real
// time too, exactly that long after the start.
TEST(ProgramClockTest, ADelayCountsFromTheMomentItWasAskedFor) {
    DrawingHost host(13 * kMs / 2);
    Machine machine(host, {}, ".");
    // Frames 0 and 1 shown, then a change within frame 1 that frame 2 shows.
    machine.adapter.touch();
    waitForNextFrame(machine);
    machine.adapter.touch();
    delayMs(machine, 1);
    machine.adapter.touch();
    waitForNextFrame(machine);
    EXPECT_EQ(host.nowNs(), frameStartNs(2));
    EXPECT_EQ(host.realNs(), frameStartNs(2) + 13 * kMs / 2);
    delayMs(machine, 10);
    EXPECT_EQ(host.nowNs(), frameStartNs(2) + 10 * kMs);
    EXPECT_EQ(host.realNs(), frameStartNs(2) + 10 * kMs);
}

}  // namespace
}  // namespace qx
