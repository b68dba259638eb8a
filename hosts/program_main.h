#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dos/run_program.h"

namespace qx {

// Exit code of a run that could not start: a malformed key script, a snapshot folder that
// cannot be written, an unknown QX_VIDEO, no screen to show the program on. A headless run
// whose snapshot could not be written ends with it too.
inline constexpr int kNotStartedExitCode = 254;

// Runs a program on the host chosen by QX_VIDEO (window when a display is available, else
// terminal; headless for tests) and gives the exit code. The DOS command line is made of
// words, the command-line words meant for the DOS program, in UTF-8. Headless runs read the
// key script from the file QX_KEYS (none: no keys) and write snapshots into the folder
// QX_SHOTS (none: no snapshots); a malformed key script is refused with FILE:LINE:COLUMN on
// stderr.
int programMain(std::string_view programName, const std::vector<std::string>& words,
                const ProgramBody& body);

}  // namespace qx
