/*
 * Converts between host nanoseconds and display frame numbers, and builds the program's waits on
 * Host::runUntil. Both conversions multiply in 128 bits, since 64 would overflow after about three
 * days of clock time.
 */
#include "pc/clock.h"

#include "pc/machine.h"

namespace qx {

namespace {
constexpr unsigned __int128 kNsPerKiloSecond = 1'000'000'000'000ULL;
}

// Frame 1 starts at 14,268,184.8 ns, giving 14,268,185; rounded down, frameAt would still answer
// 0.
uint64_t frameStartNs(uint64_t frame) {
    // Rounded up, so that frameAt(frameStartNs(k)) is k.
    unsigned __int128 ns =
        (static_cast<unsigned __int128>(frame) * kNsPerKiloSecond + kFramesPerKiloSecond - 1) /
        kFramesPerKiloSecond;
    return static_cast<uint64_t>(ns);
}

uint64_t frameAt(uint64_t ns) {
    return static_cast<uint64_t>(static_cast<unsigned __int128>(ns) * kFramesPerKiloSecond /
                                 kNsPerKiloSecond);
}

void delayMs(Machine& machine, unsigned n) {
    if (n == 0)
        return;
    uint64_t deadline = machine.host.nowNs() + static_cast<uint64_t>(n) * 1'000'000;
    machine.host.runUntil(machine, deadline, false);
}

void waitForNextFrame(Machine& machine) {
    // Called exactly on a frame start, this waits one whole frame.
    uint64_t deadline = frameStartNs(frameAt(machine.host.nowNs()) + 1);
    machine.host.runUntil(machine, deadline, false);
}

}  // namespace qx
