#pragma once

#include <string>
#include <string_view>

namespace qx {

class Machine;

// Thrown by halt; only the program runner catches it.
struct ProgramHalt {
    int exitCode;
};

// DOS and run-time error numbers the programs report.
inline constexpr int kErrorFileNotFound = 2;
inline constexpr int kErrorPathNotFound = 3;
inline constexpr int kErrorTooManyOpenFiles = 4;
inline constexpr int kErrorAccessDenied = 5;
inline constexpr int kErrorFileExists = 80;
inline constexpr int kErrorDiskRead = 100;
inline constexpr int kErrorDiskWrite = 101;
inline constexpr int kErrorFileNotAssigned = 102;
inline constexpr int kErrorFileNotOpen = 103;
inline constexpr int kErrorFileNotOpenForInput = 104;
inline constexpr int kErrorFileNotOpenForOutput = 105;
inline constexpr int kErrorInvalidNumericFormat = 106;

inline constexpr int kBreakExitCode = 255;

// Ends the program with the given exit code. Open files are neither flushed nor closed.
[[noreturn]] void halt(Machine& machine, int exitCode);

// Writes the one-line run-time error report on the screen and on stderr, then halts with
// the error number as exit code.
[[noreturn]] void runtimeError(Machine& machine, int errorNumber);

// The report line for an error number, e.g. "Runtime error 2: file not found".
std::string runtimeErrorText(int errorNumber);

// Acts on a pending Ctrl-Break: empties the keyboard queue, writes "^C" and a line end,
// and halts with 255. Does nothing when no break is pending.
void checkBreak(Machine& machine);

// Ends the run as a Ctrl-Break does, at once.
[[noreturn]] void breakProgram(Machine& machine);

}  // namespace qx
