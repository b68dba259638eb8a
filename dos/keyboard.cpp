/*
 * Answers keyboard questions from the machine's queue, letting the host run while it is empty and
 * checking for a break before a key is taken.
 */
#include "dos/keyboard.h"

#include "dos/program_end.h"
#include "pc/machine.h"

namespace qx {

namespace {
// How long one poll of an empty keyboard may let the host sleep.
constexpr uint64_t kPollSliceNs = 1'000'000;
}  // namespace

bool keyPressed(Machine& machine) {
    checkBreak(machine);
    machine.host.keyboardTested(machine);
    if (machine.keyboard.empty()) {
        machine.host.runUntil(machine, machine.host.nowNs() + kPollSliceNs, true);
        // A break may have come while the host ran.
        checkBreak(machine);
    }
    return !machine.keyboard.empty();
}

uint8_t readKey(Machine& machine) {
    for (;;) {
        checkBreak(machine);
        machine.host.keyboardTested(machine);
        if (!machine.keyboard.empty())
            return machine.keyboard.pop();
        // The loop tests the queue again after each return, so an empty one is never popped.
        machine.host.runUntil(machine, UINT64_MAX, true);
    }
}

bool lastKeyWasScanCode(const Machine& machine) {
    return machine.keyboard.lastWasScanCode();
}

}  // namespace qx
