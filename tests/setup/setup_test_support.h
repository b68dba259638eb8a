#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "pc/host.h"
#include "pc/machine.h"
#include "setup/setup_state.h"
#include "tests/support/temp_folder.h"

namespace qx::test {

// Thrown by TestHost when the program tests or reads the keyboard and no key is left, so
// that a test never hangs on a loop that waits for more keys.
struct KeysExhausted {};

// A host for in-process tests: a virtual clock in which waits take no time, no screen,
// and keys pushed into the machine's queue by the test.
class TestHost : public Host {
  public:
    uint64_t nowNs() override { return nowNs_; }
    void runUntil(Machine& machine, uint64_t deadlineNs, bool stopOnInput) override;
    void keyboardTested(Machine& machine) override;
    void bell() override { ++bells; }
    void userMessage(std::string_view, bool) override {}

    int bells = 0;
    // Called at every keyboard test before the exhausted check.
    std::function<void(Machine&)> onKeyboardTest;

  private:
    uint64_t nowNs_ = 0;
};

// A machine on a TestHost in a TempFolder, with a setup state on it.
struct SetupFixture {
    SetupFixture();

    // Queues characters as readKey delivers them; an arrow is 0 then its scan code.
    void type(std::string_view characters);
    void typeArrow(uint8_t scanCode);

    // The exit code of a halt inside body, or -1 when body returned.
    int runUntilHalt(const std::function<void()>& body);

    TempFolder folder{"qxsetup-test-"};
    TestHost host;
    Machine machine;
    SetupState state;
};

// Screen cells, 1-based screen or menu window coordinates.
const TextCell& screenCell(const Machine& machine, int column, int row);
const TextCell& windowCell(const Machine& machine, int column, int row);
// The characters of count cells from a window position (code page 437 bytes).
std::string windowText(const Machine& machine, int column, int row, int count);
std::string screenText(const Machine& machine, int column, int row, int count);

// An attribute from its colours.
constexpr uint8_t attr(uint8_t foreground, uint8_t background) {
    return static_cast<uint8_t>(background << 4 | foreground);
}

// The text of a text file's bytes with CR and LF visible, for readable failures.
std::string visible(std::string_view bytes);

}  // namespace qx::test
