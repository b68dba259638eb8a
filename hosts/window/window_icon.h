#pragma once

#include <string_view>

struct SDL_Window;

namespace qx {

// Gives the window its program's icon, the picture the program's desktop entry shows
// (qxsetup's for qxsetup, the editor's for the others), at 64x64 pixels: whole pixels of
// the 32x32 drawing, as sharp as the editor's bricks.
void setProgramIcon(SDL_Window* window, std::string_view programName);

}  // namespace qx
