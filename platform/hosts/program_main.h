#pragma once

#include <string_view>

#include "platform/run_program.h"

namespace qx {

// The whole main of a program: chooses the host from QX_VIDEO (window when a display is
// available, else terminal; headless for tests), runs the body and gives the exit code.
// Headless runs read QX_KEYS and QX_SHOTS; a malformed key script ends with 254 before
// the program starts.
int programMain(std::string_view programName, int argc, char** argv, const ProgramBody& body);

}  // namespace qx
