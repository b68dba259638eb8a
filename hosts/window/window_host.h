#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "pc/host.h"

namespace qx {

// True when a window can be opened (a display is available).
bool windowDisplayAvailable();

// Shows an error in a message box of the window system, without a window of the program's
// own, and waits until it is closed; nothing when there is no display.
void showErrorBox(std::string_view title, std::string_view text);

// The SDL2 window host, titled with the program's name; nothing when no window can be
// opened.
std::unique_ptr<Host> makeWindowHost(std::string_view programName);

// Why the last window (or the test of a display) could not be opened, for a person; empty
// when nothing failed.
std::string windowOpenProblem();

}  // namespace qx
