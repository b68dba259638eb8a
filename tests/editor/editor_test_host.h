#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pc/host.h"
#include "pc/machine.h"

namespace qx::test {

// A host for running editor code in the test process: a virtual clock, no screen, and a
// break as soon as the program looks for a key when none is queued, so that a test whose
// keys run out ends instead of waiting for ever.
class EditorTestHost : public Host {
  public:
    uint64_t nowNs() override { return nowNs_; }

    void runUntil(Machine& machine, uint64_t deadlineNs, bool stopOnInput) override {
        if (stopOnInput && (!machine.keyboard.empty() || machine.breakRequested)) {
            return;
        }
        if (deadlineNs > nowNs_) {
            if (onTimePasses) {
                onTimePasses(machine, deadlineNs - nowNs_);
            }
            nowNs_ = deadlineNs;
        }
    }

    void keyboardTested(Machine& machine) override {
        if (onKeyboardTested) {
            onKeyboardTested(machine);
        }
        if (machine.keyboard.empty()) {
            machine.breakRequested = true;
        }
    }

    void userMessage(std::string_view cp437Line, bool isError) override {
        messages.push_back({std::string(cp437Line), isError});
    }

    // Called whenever the program tests or reads the keyboard; may queue keys.
    std::function<void(Machine&)> onKeyboardTested;

    // Called before the clock moves on by elapsedNs, with the screen as it is meanwhile.
    std::function<void(const Machine&, uint64_t elapsedNs)> onTimePasses;

    struct Message {
        std::string text;
        bool isError;
    };
    std::vector<Message> messages;

  private:
    uint64_t nowNs_ = 0;
};

}  // namespace qx::test
