#pragma once

#include <string>
#include <string_view>

#include "dos/dos_errors.h"

namespace qx {

class Machine;

// Thrown by halt; only the program runner catches it.
struct ProgramHalt {
    int exitCode;
};

inline constexpr int kBreakExitCode = 255;

// Ends the program with the given exit code. Open files are neither flushed nor closed.
[[noreturn]] void halt(Machine& machine, int exitCode);

// Writes the one-line run-time error report on the screen and on stderr, then halts with
// the error number as exit code. The line on stderr also names the file the error is
// about, when there is one ("Runtime error 2 (file not found): setup.qx1"), and why, when
// the file services said ("...: setup.qx1: is read-only"); the screen shows the report
// alone, as DOS did. A detail line (code page 437), when given, follows it on stderr.
[[noreturn]] void runtimeError(Machine& machine, int errorNumber, std::string_view fileName = {},
                               std::string_view reason = {}, std::string_view detail = {});

// The report line for an error number, e.g. "Runtime error 2: file not found".
std::string runtimeErrorText(int errorNumber);

// Acts on a pending Ctrl-Break: empties the keyboard queue, writes "^C" and a line end,
// and halts with 255. Does nothing when no break is pending.
void checkBreak(Machine& machine);

// Ends the run as a Ctrl-Break does, at once.
[[noreturn]] void breakProgram(Machine& machine);

}  // namespace qx
