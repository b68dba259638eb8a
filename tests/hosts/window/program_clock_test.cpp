#include "hosts/window/program_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "graphics/vga.h"
#include "hosts/window/frame_pacer.h"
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

// The window host's pacing on a virtual real clock, whose drawing costs drawNs of real
// time in the program's wait: each picture shown or dropped, in order, with its frame and
// the colour sum it showed.
class PacedHost : public Host, private PacedDisplay {
  public:
    explicit PacedHost(uint64_t drawNs) : drawNs_(drawNs) {}

    uint64_t nowNs() override { return pacer_.nowNs(real_); }
    void runUntil(Machine& machine, uint64_t deadlineNs, bool stopOnInput) override {
        pacer_.runUntil(*this, machine, deadlineNs, stopOnInput);
    }

    struct Picture {
        uint64_t frame = 0;
        bool shown = false;
        uint64_t dacSum = 0;
        uint64_t change = 0;  // the adapter's change count
    };
    std::vector<Picture> pictures;
    uint64_t realNs() override { return real_; }
    // Holds the host up after drawing this picture, as another process taking the
    // processor would.
    size_t stallAtPicture = 0;
    uint64_t stallNs = 0;
    // The window asks to be drawn again (as when resized) just before that picture.
    bool repaintForStall = false;
    // Wakes this much late from every wait past the first `punctualWaits`, as a busy system
    // wakes a process.
    size_t punctualWaits = 0;
    uint64_t lateWakeNs = 0;

  private:
    static uint64_t dacSum(const Machine& machine) {
        uint64_t sum = 0;
        for (const DacColor& color : machine.adapter.dac)
            sum += color.red + color.green + color.blue;
        return sum;
    }
    bool present(const Machine& machine, uint64_t frame, BlinkPhase) override {
        pictures.push_back({frame, true, dacSum(machine), machine.adapter.changeCount});
        real_ += drawNs_;
        if (pictures.size() == stallAtPicture)
            real_ += stallNs;
        return true;
    }
    void dropped(const Machine& machine, uint64_t frame) override {
        pictures.push_back({frame, false, dacSum(machine), machine.adapter.changeCount});
    }
    void takeEvents(Machine&) override {
        if (repaintForStall && pictures.size() + 1 == stallAtPicture)
            pacer_.repaint();
    }
    void waitForEvents(Machine&, uint64_t, uint64_t wakeNs) override {
        real_ = std::max(real_, wakeNs);
        if (++waits_ > punctualWaits)
            real_ += lateWakeNs;
    }
    size_t waits_ = 0;

    uint64_t drawNs_;
    uint64_t real_ = 0;
    FramePacer pacer_;
};

struct FadeRun {
    std::vector<PacedHost::Picture> pictures;  // of the fade's steps, shown and dropped
    uint64_t startFrame = 0;                   // the program's frame before the fade
    uint64_t endFrame = 0;                     // and after it
    size_t dropped = 0;
};

// A fade-in from black on the paced host, followed by one more frame so that its last
// step has its picture too.
FadeRun runFade(uint16_t delayMs, uint64_t drawNs, uint64_t stallNs = 0, uint64_t lateWakeNs = 0,
                bool stallIsARepaint = false) {
    PacedHost host(drawNs);
    host.stallAtPicture = 20;
    host.repaintForStall = stallIsARepaint;
    host.stallNs = stallNs;
    host.punctualWaits = 10;
    host.lateWakeNs = lateWakeNs;
    Machine machine(host, {}, ".");
    Vga vga(machine);
    vga.enterGraphicsMode();
    vga.savePalette();
    vga.blackOutPalette();
    waitForNextFrame(machine);  // shows the black screen
    const uint64_t changeBefore = machine.adapter.changeCount;
    FadeRun run;
    run.startFrame = frameAt(host.nowNs());
    vga.fadeIn(delayMs);
    run.endFrame = frameAt(host.nowNs());
    for (int frame = 0; frame < 8; ++frame)
        waitForNextFrame(machine);
    // The pictures of the fade's steps: of the screens its writes made.
    for (const PacedHost::Picture& picture : host.pictures) {
        if (picture.change > changeBefore)
            run.pictures.push_back(picture);
    }
    for (const PacedHost::Picture& picture : run.pictures)
        run.dropped += picture.shown ? 0 : 1;
    return run;
}

std::string describe(const FadeRun& run) {
    std::string text;
    for (const PacedHost::Picture& picture : run.pictures)
        text += std::to_string(picture.frame) + (picture.shown ? " " : "(dropped) ") + "c" +
                std::to_string(picture.change) + " ";
    return text;
}

// The fade takes its 64 frames; each of its 64 steps is shown or dropped, in order; the
// pictures shown come at most one a frame, and the last of them is the fade's end.
void expectEveryStepInOrder(const FadeRun& run) {
    EXPECT_EQ(run.endFrame - run.startFrame, 64u) << describe(run);
    std::vector<uint64_t> steps;
    std::optional<uint64_t> lastShownFrame;
    for (const PacedHost::Picture& picture : run.pictures) {
        if (steps.empty() || picture.change != steps.back()) {
            EXPECT_TRUE(steps.empty() || picture.change > steps.back()) << describe(run);
            steps.push_back(picture.change);
        }
        if (picture.shown) {
            EXPECT_TRUE(!lastShownFrame || picture.frame > *lastShownFrame) << describe(run);
            lastShownFrame = picture.frame;
        }
    }
    EXPECT_EQ(steps.size(), 64u) << describe(run);
    ASSERT_FALSE(run.pictures.empty());
    EXPECT_TRUE(run.pictures.back().shown) << "the fade's end is shown: " << describe(run);
}

const uint64_t kFrameNs = frameStartNs(1);

// When drawing a picture takes less than a frame, every step of a fade is shown exactly
// once, one a frame, and none is dropped.
TEST(FramePacerTest, QuickDrawingShowsEveryStepOnce) {
    for (uint16_t delay : {0, 1, 10}) {
        for (uint64_t draw : {uint64_t{0}, 3 * kMs, 13 * kMs / 2, 12 * kMs}) {
            SCOPED_TRACE(std::to_string(delay) + " ms a step, drawing " + std::to_string(draw));
            FadeRun run = runFade(delay, draw);
            expectEveryStepInOrder(run);
            EXPECT_EQ(run.pictures.size(), 64u) << describe(run);
            EXPECT_EQ(run.dropped, 0u) << describe(run);
            for (size_t i = 1; i < run.pictures.size(); ++i)
                EXPECT_EQ(run.pictures[i].frame, run.pictures[i - 1].frame + 1) << describe(run);
        }
    }
}

// When drawing takes longer than a frame, the fade still takes its 64 frames: the frames
// that come while a picture is being drawn drop theirs, and the newest picture is shown at
// the next frame the host reaches in time.
TEST(FramePacerTest, SlowDrawingDropsPicturesAndKeepsTheFadesFrames) {
    for (uint16_t delay : {0, 10}) {
        for (uint64_t draw : {kFrameNs + kMs, 2 * kFrameNs + kMs, 40 * kMs}) {
            SCOPED_TRACE(std::to_string(delay) + " ms a step, drawing " + std::to_string(draw));
            FadeRun run = runFade(delay, draw);
            expectEveryStepInOrder(run);
            // A picture at least every time the drawing of one is over.
            const size_t shown = run.pictures.size() - run.dropped;
            EXPECT_GE(shown, 64 * kFrameNs / (draw + kFrameNs)) << describe(run);
            EXPECT_GT(run.dropped, 0u) << describe(run);
        }
    }
}

// A host held up for three frames in the middle of a fade drops the pictures it missed and
// catches up: the fade keeps its frames.
TEST(FramePacerTest, AHostHeldUpDropsThePicturesItMissedAndCatchesUp) {
    for (uint16_t delay : {0, 10}) {
        SCOPED_TRACE(std::to_string(delay) + " ms a step");
        FadeRun run = runFade(delay, 5 * kMs, 43 * kMs);
        expectEveryStepInOrder(run);
        // The hold-up and the picture before it take four frames, the next picture one.
        EXPECT_GE(run.dropped, 2u) << describe(run);
        EXPECT_LE(run.dropped, 3u) << describe(run);
    }
}

// A picture that the window asked for itself (resized, uncovered) and that takes long is let
// go: the program's clock slips by it rather than catch up by dropping the pictures of the
// steps after it, which are all shown.
TEST(FramePacerTest, ARepaintOfTheWindowIsNotCaughtUpWith) {
    for (uint16_t delay : {0, 10}) {
        SCOPED_TRACE(std::to_string(delay) + " ms a step");
        FadeRun run = runFade(delay, 5 * kMs, 200 * kMs, 0, true);
        // Every step, and the repaint of one of them unless a step came with it.
        EXPECT_GE(run.pictures.size(), 64u) << describe(run);
        EXPECT_LE(run.pictures.size(), 65u) << describe(run);
        EXPECT_EQ(run.dropped, 0u) << describe(run);
        EXPECT_GT(run.endFrame - run.startFrame, 64u) << describe(run);
    }
}

// A host that the system wakes a few milliseconds late from every wait, and that draws
// quickly, still shows every step, each on its own frame.
TEST(FramePacerTest, AHostWokenLateStillShowsEveryStep) {
    for (uint16_t delay : {0, 10}) {
        SCOPED_TRACE(std::to_string(delay) + " ms a step");
        FadeRun run = runFade(delay, 3 * kMs, 0, 5 * kMs);
        expectEveryStepInOrder(run);
        EXPECT_EQ(run.pictures.size(), 64u) << describe(run);
        EXPECT_EQ(run.dropped, 0u) << describe(run);
    }
}

// Drawing the frame a retrace wait ends at is not charged to the program: the retrace
// returns at the frame's start on its clock, and a delay asked for then ends, in real
// time too, exactly that long after the start.
TEST(FramePacerTest, ADelayCountsFromTheMomentItWasAskedFor) {
    PacedHost host(13 * kMs / 2);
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
