#pragma once

#include <cstdint>
#include <string_view>

#include "pc/host.h"

namespace qx::fuzz {

// No screen, no keys, no messages, no time: what a fuzz target needs of a host when only
// files and memory are of interest.
class QuietHost : public Host {
  public:
    uint64_t nowNs() override { return 0; }
    void runUntil(Machine&, uint64_t, bool) override {}
    void userMessage(std::string_view, bool) override {}
};

}  // namespace qx::fuzz
