#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "pc/host.h"

namespace qx {

// The window host, from the module it lives in (loaded on the first call), titled with the
// program's name. Nothing when no window can be opened; then problem says why when it is
// more than the lack of a display (the module or SDL2's libraries are missing, say).
std::unique_ptr<Host> openWindowHost(std::string_view programName, std::string& problem);

// True when a window could be opened: there is a display, and the window host loads.
bool windowCanBeOpened();

// An error in a message box of the window system, for a person who started the program from
// a desktop and reads no standard error; nothing where there is no display or the window
// host cannot be loaded (standard error has the text anyway).
void showDesktopErrorBox(std::string_view title, std::string_view text);

}  // namespace qx
