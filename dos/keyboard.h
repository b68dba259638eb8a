#pragma once

#include <cstdint>

namespace qx {

class Machine;

// True when a character is waiting (the second half of an extended key counts); never
// waits for one, though it may let the host sleep for about a millisecond so that a
// polling loop does not burn a core.
bool keyPressed(Machine& machine);

// Waits for a key and returns one character: an extended key comes as 0 and then its scan
// code, on two calls.
uint8_t readKey(Machine& machine);

// True when the character readKey returned last is the second half of an extended key, its
// scan code, rather than a character typed as itself.
bool lastKeyWasScanCode(const Machine& machine);

}  // namespace qx
