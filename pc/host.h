#pragma once

#include <cstdint>
#include <string_view>

#include "pc/program_status.h"

namespace qx {

class Machine;

// A host shows the machine to a person or a test and feeds it keys. The programs never
// talk to a host directly: the DOS and PC services (keyboard, delays, retrace, console,
// program end) do.
class Host {
  public:
    virtual ~Host() = default;

    // Monotonic time in nanoseconds: a real clock for window and terminal (the window's
    // ends a wait at its deadline however long the drawing after it takes, and catches up
    // with the real clock at the waits that follow), a virtual one for headless runs.
    // Delays and retrace waits are measured on it from the moment the program asks.
    virtual uint64_t nowNs() = 0;

    // Lets time pass until the clock reaches deadlineNs: input events become keys in
    // machine.keyboard (or set machine.breakRequested), and frames that fall due are shown.
    // With stopOnInput it returns as soon as a key is queued or a break is requested.
    // A deadline at or before now handles what is pending and returns at once.
    virtual void runUntil(Machine& machine, uint64_t deadlineNs, bool stopOnInput) = 0;

    // The program is about to test or read the keyboard. The headless host feeds its
    // key script and takes its snapshots here.
    virtual void keyboardTested(Machine& machine) { (void)machine; }

    // The program's description of itself has changed (a new file, the editor's cursor,
    // mode, brick kind or start positions). Called only when something in it differs from
    // the last call; a host shows it in its title or its guides, or ignores it.
    virtual void statusChanged(const ProgramStatus& status) { (void)status; }

    // The console's bell (character 7).
    virtual void bell() {}

    // A line the program leaves for the person when it ends (a refusal, a missing file, a
    // run-time error). Text is code page 437. The default prints it, as UTF-8, to stdout
    // or, for errors, to stderr.
    virtual void userMessage(std::string_view cp437Line, bool isError);

    // A warning the person needs before working, given as the program starts (what EXIT
    // AND SAVE would write cannot be written). Text is code page 437. The default prints it
    // at once, as UTF-8, to stderr; a host whose screen is the terminal of stderr keeps it
    // until the end. The title shows it too (ProgramStatus::warning).
    virtual void startWarning(std::string_view cp437Line);

    // The program has ended with exitCode: final snapshot, restore the terminal, close
    // the window. Called exactly once, after the program's last operation.
    virtual void programEnded(Machine& machine, int exitCode) {
        (void)machine;
        (void)exitCode;
    }
};

}  // namespace qx
