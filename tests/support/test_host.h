#pragma once

#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "pc/host.h"
#include "pc/machine.h"

namespace qx::test {

// A host for unit tests: a virtual clock, keys typed by the test, and a record of what
// the program asked of it.
class TestHost : public Host {
  public:
    uint64_t nowNs() override { return now; }
    void runUntil(Machine& machine, uint64_t deadlineNs, bool stopOnInput) override {
        ++runCalls;
        if (stopOnInput && !pendingKeys.empty()) {
            machine.keyboard.pushCharacter(pendingKeys.front());
            pendingKeys.pop_front();
            return;
        }
        if (deadlineNs == UINT64_MAX)
            throw std::runtime_error("waiting for a key that never comes");
        if (deadlineNs > now)
            now = deadlineNs;
    }
    void bell() override { ++bells; }
    void userMessage(std::string_view line, bool isError) override {
        messages.push_back((isError ? "E:" : "O:") + std::string(line));
    }

    uint64_t now = 0;
    int runCalls = 0;
    int bells = 0;
    std::deque<uint8_t> pendingKeys;
    std::vector<std::string> messages;
};

// The text of one screen row (1-based), as code page 437 bytes.
inline std::string screenRow(const Machine& machine, int row) {
    std::string text;
    for (int column = 0; column < kTextColumns; ++column) {
        text +=
            static_cast<char>(machine.adapter.text[(row - 1) * kTextColumns + column].character);
    }
    return text;
}

}  // namespace qx::test
