#pragma once

#include <cstdint>

#include "hosts/common/screen_render.h"
#include "pc/adapter.h"

namespace qx {

// The phase as far as it can change the picture: in graphics mode, with the cursor hidden
// or with no blinking cell, the corresponding half is fixed to on, so that a host need
// not redraw an unchanged screen when the phase turns.
BlinkPhase visibleBlinkPhase(const Adapter& adapter, BlinkPhase phase);

// Whether anything on the screen blinks: a shown text cursor or a cell with the blink bit.
bool screenBlinks(const Adapter& adapter);

// The first frame after `frame` at which a blink phase that the screen shows turns.
uint64_t nextBlinkFrame(const Adapter& adapter, uint64_t frame);

// How to wait from nowNs until wakeNs. The window system's event wait counts whole
// milliseconds, so it blocks for the whole milliseconds left (at most maxMs); the rest,
// under a millisecond, is slept precisely, so that a wait ends within microseconds of its
// time and never up to a millisecond late.
struct WaitPlan {
    int blockMs = 0;       // block in the event wait for this long (an event ends it early)
    uint64_t sleepNs = 0;  // or, when blockMs is 0, sleep this long
    friend bool operator==(const WaitPlan&, const WaitPlan&) = default;
};
WaitPlan planWait(uint64_t nowNs, uint64_t wakeNs, int maxMs);

}  // namespace qx
