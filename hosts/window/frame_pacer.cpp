#include "hosts/window/frame_pacer.h"

#include <algorithm>
#include <limits>

#include "hosts/window/frame_schedule.h"
#include "pc/clock.h"

namespace qx {
namespace {

// A wait with stopOnInput whose deadline is at most this far ahead is a keyboard poll.
constexpr uint64_t kKeyboardPollNs = 2'000'000;

constexpr uint64_t kNever = std::numeric_limits<uint64_t>::max();

}  // namespace

void FramePacer::runUntil(PacedDisplay& display, Machine& machine, uint64_t deadlineNs,
                          bool stopOnInput) {
    const uint64_t askedNs = nowNs(display.realNs());
    // A keyboard poll sleeps until the next event or the next frame that shows something
    // new rather than for its millisecond: waking the window system a thousand times a
    // second to find nothing costs several percent of a core, and a key still ends the
    // sleep the moment it arrives.
    const bool keyboardPoll =
        stopOnInput && deadlineNs > askedNs && deadlineNs - askedNs <= kKeyboardPollNs;

    // The deadline passed on the real clock while the host was presenting (or the system
    // woke it late): the host is behind. The wait ends at once, so that the program's steps
    // keep their frames, and it catches up over the next waits. Its picture is still shown
    // when that leaves the host less than a frame behind, else it is dropped.
    // The frame at which a VGA would first show the screen as it is when the wait begins:
    // the first that starts at or after the program's time.
    const uint64_t nextFrame =
        frameAt(askedNs) + (frameStartNs(frameAt(askedNs)) == askedNs ? 0 : 1);
    if (const uint64_t now = display.realNs(); !keyboardPoll && now >= deadlineNs) {
        if (now - deadlineNs + drawNs_ >= frameStartNs(1) ||
            !presentIfDue(display, machine, nextFrame)) {
            dropIfDue(display, machine, nextFrame);
        }
        display.takeEvents(machine);
        endWait(display, askedNs, deadlineNs);
        return;
    }

    // The deadline is ahead: the program's clock is level with the real one while it waits.
    clock_.caughtUp();
    bool slept = false;
    uint64_t drawnUntilNs = 0;  // when the last picture of this wait was done
    for (;;) {
        // The frame a wait ends at is shown before the wait returns, as a VGA's retrace
        // shows the colours set before it: what the program writes next belongs to the
        // next frame.
        const uint64_t now = display.realNs();
        const bool deadlineMet = now >= deadlineNs && !keyboardPoll;
        uint64_t frame = frameAt(deadlineMet ? deadlineNs : now);
        // A wait that begins in a frame that has had no picture yet (the last one took
        // the host past that frame's start) shows the screen at once, rather than leave the
        // frame empty: the picture of the wait's next frame, a little early.
        if (!slept && !keyboardPoll && !deadlineMet && (!lastFrame_ || *lastFrame_ < frame))
            frame = nextFrame;
        if (deadlineMet && drawnUntilNs >= deadlineNs) {
            // A picture drawn earlier in this wait took it past its deadline.
            dropIfDue(display, machine, frame);
        } else if (presentIfDue(display, machine, frame)) {
            drawnUntilNs = display.realNs();
        }
        display.takeEvents(machine);
        if (deadlineMet) {
            endWait(display, askedNs, deadlineNs);
            return;
        }
        if (keyboardPoll && slept && now >= deadlineNs)
            return;
        if (stopOnInput && (!machine.keyboard.empty() || machine.breakRequested))
            return;
        uint64_t wakeNs = nextFrameWanted(machine);
        if (!keyboardPoll)
            wakeNs = std::min(wakeNs, deadlineNs);
        display.waitForEvents(machine, display.realNs(), wakeNs);
        slept = true;
    }
}

bool FramePacer::presentIfDue(PacedDisplay& display, Machine& machine, uint64_t frame) {
    if (lastFrame_ && *lastFrame_ >= frame)
        return false;
    const BlinkPhase phase = visibleBlinkPhase(machine.adapter, blinkPhaseAt(frame));
    if (!repaint_ && presentedChange_ == machine.adapter.changeCount &&
        presentedPhase_.cursorOn == phase.cursorOn && presentedPhase_.textOn == phase.textOn) {
        return false;
    }
    lastFrame_ = frame;
    // A picture the window itself asked for (opened, resized, uncovered, made full screen)
    // costs what the window's change costs, which may be many frames: the program's clock
    // lets that time go rather than catch up with it by dropping a burst of pictures.
    heldUp_ = heldUp_ || repaint_;
    const uint64_t startNs = display.realNs();
    const bool drawn = display.present(machine, frame, phase);
    drawNs_ = display.realNs() - startNs;
    if (!drawn)
        return false;
    presentedChange_ = machine.adapter.changeCount;
    presentedPhase_ = phase;
    repaint_ = false;
    return true;
}

void FramePacer::endWait(PacedDisplay& display, uint64_t askedNs, uint64_t deadlineNs) {
    if (heldUp_) {
        clock_.caughtUp();
        heldUp_ = false;
    } else {
        clock_.deadlineReached(askedNs, deadlineNs, display.realNs());
    }
}

void FramePacer::dropIfDue(PacedDisplay& display, const Machine& machine, uint64_t frame) {
    const uint64_t change = machine.adapter.changeCount;
    if (presentedChange_ == change || droppedChange_ == change) {
        return;
    }
    droppedChange_ = change;
    display.dropped(machine, frame);
}

uint64_t FramePacer::nextFrameWanted(const Machine& machine) const {
    const uint64_t frame = lastFrame_ ? *lastFrame_ : 0;
    if (repaint_ || presentedChange_ != machine.adapter.changeCount)
        return frameStartNs(frame + 1);
    if (screenBlinks(machine.adapter))
        return frameStartNs(nextBlinkFrame(machine.adapter, frame));
    return kNever;
}

}  // namespace qx
