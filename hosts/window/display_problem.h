#pragma once

#include <string>
#include <string_view>

namespace qx {

// Why the window system's display could not be opened, for a person: which display the
// environment names and what stands in the way (no X server at that number, or what SDL
// says), "the display :99 cannot be opened: no X server runs there (no /tmp/.X11-unix/X99)";
// on Windows and macOS, whose desktop no variable names, what SDL says.
std::string displayProblem(std::string_view sdlError);

}  // namespace qx
