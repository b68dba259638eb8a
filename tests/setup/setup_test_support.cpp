/*
 * Gives the setup tests a machine that runs without a screen, real time or a person typing. A test
 * queues its keys first, runs program code inside runUntilHalt, then reads the text memory by
 * screen or menu window position. When the program wants a key and none is left, the host throws
 * KeysExhausted instead of waiting.
 */
#include "tests/setup/setup_test_support.h"

#include <algorithm>

#include "dos/program_end.h"

namespace qx::test {

void TestHost::runUntil(Machine& machine, uint64_t deadlineNs, bool stopOnInput) {
    if (stopOnInput && (!machine.keyboard.empty() || machine.breakRequested)) {
        return;
    }
    if (stopOnInput) {
        // Nothing can arrive: the test queued every key before the run.
        throw KeysExhausted{};
    }
    // Jumps straight to the deadline; max keeps the clock from going back when the deadline has
    // already passed.
    nowNs_ = std::max(nowNs_, deadlineNs);
}

void TestHost::keyboardTested(Machine& machine) {
    // The hook runs first, so it can still queue a key and prevent the throw below.
    if (onKeyboardTest) {
        onKeyboardTest(machine);
    }
    if (machine.keyboard.empty()) {
        throw KeysExhausted{};
    }
}

SetupFixture::SetupFixture() : machine(host, {}, folder.path()), state(machine) {}

void SetupFixture::type(std::string_view characters) {
    for (char c : characters) {
        machine.keyboard.pushCharacter(static_cast<uint8_t>(c));
    }
}

void SetupFixture::typeArrow(uint8_t scanCode) {
    machine.keyboard.pushExtended(scanCode);
}

int SetupFixture::runUntilHalt(const std::function<void()>& body) {
    try {
        // Only a program halt is turned into a number. KeysExhausted passes through, so a test
        // that queued too few keys fails instead of looking like a normal return.
        body();
    } catch (const ProgramHalt& halt) {
        return halt.exitCode;
    }
    return -1;
}

const TextCell& screenCell(const Machine& machine, int column, int row) {
    return machine.adapter.text.at(static_cast<size_t>((row - 1) * kTextColumns + column - 1));
}

const TextCell& windowCell(const Machine& machine, int column, int row) {
    // The menu window's top-left cell (1, 1) is screen cell (20, 5), hence the offsets 19 and 4.
    return screenCell(machine, column + 19, row + 4);
}

std::string screenText(const Machine& machine, int column, int row, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text.push_back(static_cast<char>(screenCell(machine, column + i, row).character));
    }
    return text;
}

std::string windowText(const Machine& machine, int column, int row, int count) {
    return screenText(machine, column + 19, row + 4, count);
}

std::string visible(std::string_view bytes) {
    std::string out;
    for (char c : bytes) {
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) {
            out += "\\x" + std::to_string(static_cast<unsigned char>(c));
        } else {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace qx::test
