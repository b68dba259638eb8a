#pragma once

#include <cstdint>
#include <optional>

#include "hosts/common/screen_render.h"
#include "hosts/window/program_clock.h"
#include "pc/machine.h"

namespace qx {

// What the frame pacer drives: a window's real clock, its pictures and its events.
class PacedDisplay {
  public:
    virtual ~PacedDisplay() = default;

    // A monotonic real clock, in nanoseconds.
    virtual uint64_t realNs() = 0;

    // Draws and presents the screen as display frame `frame` shows it, in that blink phase.
    // Gives false when nothing could be drawn (it is tried again at the next frame).
    virtual bool present(const Machine& machine, uint64_t frame, BlinkPhase phase) = 0;

    // The screen changed, but frame `frame` passes without its picture: the host was still
    // busy with an earlier one.
    virtual void dropped(const Machine& machine, uint64_t frame) {
        (void)machine;
        (void)frame;
    }

    // Takes the events that are waiting (keys into the machine's queue, a close).
    virtual void takeEvents(Machine& machine) = 0;

    // Waits until the real clock reads wakeNs or an event arrives (which it takes); nowNs
    // is the real clock's reading before the wait.
    virtual void waitForEvents(Machine& machine, uint64_t nowNs, uint64_t wakeNs) = 0;
};

// Paces the pictures of a window by the retrace model, on the real clock. The program's
// clock follows the real one: a wait ends at its deadline, however long the host spent on
// the picture of that moment, so that every retrace wait of a fade gets its own frame. When
// presenting takes longer than a frame, the waits that fall due meanwhile end at once
// without a picture (they are dropped), and the newest screen is shown at the next frame the
// host reaches in time. When presenting is quicker than a frame, every change is shown, at
// most one picture a frame, even after the system woke the host a little late.
class FramePacer {
  public:
    // The program's time when the real clock reads realNs.
    uint64_t nowNs(uint64_t realNs) const { return clock_.at(realNs); }

    // Lets time pass until the program's deadline, as Host::runUntil does.
    void runUntil(PacedDisplay& display, Machine& machine, uint64_t deadlineNs, bool stopOnInput);

    // The window must be drawn again at the next frame (it was uncovered, resized, ...).
    void repaint() { repaint_ = true; }

    // Whether the last change of the screen has been shown.
    bool lastChangeShown(const Machine& machine) const {
        return presentedChange_ == machine.adapter.changeCount;
    }

    // The blink phase of the picture shown last.
    BlinkPhase presentedPhase() const { return presentedPhase_; }

  private:
    // At most one picture a display frame, and only when the screen or its blink phase
    // changed since the last one (or the window needs repainting). Gives whether it drew.
    bool presentIfDue(PacedDisplay& display, Machine& machine, uint64_t frame);
    void dropIfDue(PacedDisplay& display, const Machine& machine, uint64_t frame);
    // A wait that reached its deadline ends at it on the program's clock, unless the window
    // was drawn again for a change of its own meanwhile.
    void endWait(PacedDisplay& display, uint64_t askedNs, uint64_t deadlineNs);
    // The real time of the next frame that will show something new, or never.
    uint64_t nextFrameWanted(const Machine& machine) const;

    ProgramClock clock_;
    std::optional<uint64_t> lastFrame_;
    uint64_t presentedChange_ = 0;
    BlinkPhase presentedPhase_;
    bool repaint_ = true;
    std::optional<uint64_t> droppedChange_;
    uint64_t drawNs_ = 0;  // how long the last picture took to present
    bool heldUp_ = false;  // the window was repainted since the last wait ended
};

}  // namespace qx
