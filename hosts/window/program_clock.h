#pragma once

#include <algorithm>
#include <cstdint>

namespace qx {

// The clock the program sees in a window. It runs with the real clock, except that a wait
// that reached its deadline ends, on the program's clock, exactly at that deadline, however
// long the host then spent drawing the frame that fell due and taking the events: a delay
// or a retrace wait always counts from the moment the program asked for it, as on a PC,
// whose display is drawn beside the program and costs it nothing. The frame pacer holds the
// following waits to the real clock, so the difference is made up: waits whose deadlines
// the real clock has passed end at once, until the program is level with it again.
class ProgramClock {
  public:
    // The program's time when the real clock reads realNs.
    uint64_t at(uint64_t realNs) const { return realNs - std::min(lag_, realNs); }

    // A wait that the program began at its time askedNs, until deadlineNs, ended because
    // the real clock reached the deadline; it reads realNs now.
    void deadlineReached(uint64_t askedNs, uint64_t deadlineNs, uint64_t realNs) {
        uint64_t end = std::max(askedNs, deadlineNs);
        lag_ = realNs > end ? realNs - end : 0;
    }

    // A wait that lasted as long as the real world made it (a keyboard poll sleeping
    // until something happens) brings the program's clock level with the real one.
    void caughtUp() { lag_ = 0; }

    // How far the program's clock is behind the real one.
    uint64_t lagNs() const { return lag_; }

  private:
    uint64_t lag_ = 0;
};

}  // namespace qx
