// Whether a window manager runs, where the window system always has one.
#include "hosts/window/window_placement.h"

namespace qx {

bool windowManagerRunning(SDL_Window* window) {
    (void)window;
    return true;
}

}  // namespace qx
