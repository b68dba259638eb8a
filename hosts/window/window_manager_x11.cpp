// Whether a window manager runs, on X11: one that follows the desktop conventions names
// its own window in the root window's _NET_SUPPORTING_WM_CHECK, and that window names
// itself again.
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "hosts/window/window_placement.h"

namespace qx {
namespace {

std::optional<Window> checkWindowOf(Display* display, Window window, Atom check) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, check, 0, 1, False, XA_WINDOW, &type, &format, &count,
                           &remaining, &data) != Success) {
        return std::nullopt;
    }
    std::optional<Window> found;
    if (type == XA_WINDOW && format == 32 && count == 1 && data != nullptr)
        found = *reinterpret_cast<Window*>(data);
    if (data != nullptr)
        XFree(data);
    return found;
}

// Errors of the check (a window that went away meanwhile) are answers, not faults.
int ignoreErrors(Display*, XErrorEvent*) {
    return 0;
}

}  // namespace

bool windowManagerRunning(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return true;  // other window systems always manage their windows
    Display* display = info.info.x11.display;
    Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None)
        return false;
    XSync(display, False);
    auto previous = XSetErrorHandler(ignoreErrors);
    std::optional<Window> manager = checkWindowOf(display, DefaultRootWindow(display), check);
    bool running = manager && checkWindowOf(display, *manager, check) == manager;
    XSync(display, False);
    XSetErrorHandler(previous);
    return running;
}

}  // namespace qx
