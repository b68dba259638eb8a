#pragma once

#include <memory>
#include <string_view>

#include "pc/host.h"

namespace qx {

// True when a window can be opened (a display is available).
bool windowDisplayAvailable();

// The SDL2 window host, titled with the program's name; nothing when no window can be
// opened.
std::unique_ptr<Host> makeWindowHost(std::string_view programName);

}  // namespace qx
