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

// Milliseconds to block for so as to wake at wakeNs or just after it (never before: a
// wake a little early would only spin once more), at most maxMs.
int waitTimeoutMs(uint64_t nowNs, uint64_t wakeNs, int maxMs);

}  // namespace qx
