#pragma once

#include <cstdint>

namespace qx {

class Machine;

// Display frames of modes 3 and 0x13: 70.086 per second.
inline constexpr uint64_t kFramesPerKiloSecond = 70086;

// Start of display frame number `frame`, in nanoseconds of the host's clock.
uint64_t frameStartNs(uint64_t frame);

// The frame that is being shown at time ns.
uint64_t frameAt(uint64_t ns);

// Waits n milliseconds; 0 returns at once. Keys typed meanwhile stay queued.
void delayMs(Machine& machine, unsigned n);

// Returns at the start of the next display frame.
void waitForNextFrame(Machine& machine);

}  // namespace qx
