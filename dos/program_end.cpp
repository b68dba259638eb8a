/*
 * Stops a running program by exception: halt throws a ProgramHalt that unwinds the program body to
 * runOnHost, which takes the exit code from it. The error report and the Ctrl-Break ending write
 * to the screen first and then leave through halt, so nothing after a call to them runs. Both
 * clear the pending break before they write.
 */
#include "dos/program_end.h"

#include "dos/console.h"
#include "pc/machine.h"

namespace qx {

void halt(Machine& machine, int exitCode) {
    (void)machine;
    // Destructors run on the way out, so an object that must not lose buffered data has to write
    // it before this point.
    throw ProgramHalt{exitCode};
}

std::string runtimeErrorText(int errorNumber) {
    const char* meaning = nullptr;
    switch (errorNumber) {
        case kErrorFileNotFound:
            meaning = "file not found";
            break;
        case kErrorPathNotFound:
            meaning = "path not found";
            break;
        case kErrorTooManyOpenFiles:
            meaning = "too many open files";
            break;
        case kErrorAccessDenied:
            meaning = "file access denied";
            break;
        case kErrorFileExists:
            meaning = "file exists";
            break;
        case kErrorDiskRead:
            meaning = "disk read error";
            break;
        case kErrorDiskWrite:
            meaning = "disk write error";
            break;
        case kErrorFileNotAssigned:
            meaning = "file not assigned";
            break;
        case kErrorFileNotOpen:
            meaning = "file not open";
            break;
        case kErrorFileNotOpenForInput:
            meaning = "file not open for input";
            break;
        case kErrorFileNotOpenForOutput:
            meaning = "file not open for output";
            break;
        case kErrorInvalidNumericFormat:
            meaning = "invalid numeric format";
            break;
        default:
            break;
    }
    std::string text = "Runtime error " + std::to_string(errorNumber);
    // A number without a meaning here is reported bare, as "Runtime error 77".
    if (meaning)
        text += std::string(" (") + meaning + ")";
    return text;
}

void runtimeError(Machine& machine, int errorNumber, std::string_view fileName,
                  std::string_view reason, std::string_view detail) {
    std::string text = runtimeErrorText(errorNumber);
    // A pending break would end the program inside the report; the error wins.
    machine.breakRequested = false;
    // The screen gets the text before the file name and reason are added; the same string then
    // grows into the longer line for userMessage.
    writeText(machine, text);
    writeLineEnd(machine);
    if (!fileName.empty())
        text += ": " + std::string(fileName);
    if (!reason.empty())
        text += ": " + std::string(reason);
    machine.host.userMessage(text, true);
    if (!detail.empty())
        machine.host.userMessage(detail, true);
    halt(machine, errorNumber);
}

void breakProgram(Machine& machine) {
    // Cleared before the writes, so that a break check during output cannot start this ending
    // again.
    machine.breakRequested = false;
    machine.keyboard.clear();
    writeText(machine, "^C");
    writeLineEnd(machine);
    halt(machine, kBreakExitCode);
}

void checkBreak(Machine& machine) {
    if (machine.breakRequested)
        breakProgram(machine);
}

}  // namespace qx
