/*
 * Builds the sentence that tells a person why a display could not be opened. Outside Windows and
 * macOS it first settles which display the environment names, DISPLAY before WAYLAND_DISPLAY, and
 * returns early when both are unset or empty. A missing socket of a local X display then gives the
 * reason; otherwise SDL's own text does, or a fixed phrase when that is empty.
 */
#include "hosts/window/display_problem.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace qx {
#if !defined(_WIN32) && !defined(__APPLE__)
namespace {

// The socket of a local X display ":N" or ":N.S", or nothing for any other name.
std::string localXSocket(std::string_view display) {
    if (display.empty() || display.front() != ':')
        return {};
    // The digits end at a dot, so ":99.0" gives /tmp/.X11-unix/X99; ":" alone or ":9a" gives an
    // empty string, which the caller takes as no socket to look for.
    std::string number;
    for (char c : display.substr(1)) {
        if (c == '.')
            break;
        if (c < '0' || c > '9')
            return {};
        number.push_back(c);
    }
    return number.empty() ? std::string{} : "/tmp/.X11-unix/X" + number;
}

}  // namespace
#endif

std::string displayProblem(std::string_view sdlError) {
#if defined(_WIN32) || defined(__APPLE__)
    // The system's own desktop is the display: no variable names it, SDL tells why.
    return sdlError.empty() ? "the window system gives no reason"
                            : "the window system says: " + std::string(sdlError);
#else
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    std::string named;
    if (x != nullptr && *x != '\0')
        named = std::string("the display ") + x;
    else if (wayland != nullptr && *wayland != '\0')
        named = std::string("the Wayland display ") + wayland;
    else
        return "no display is named (DISPLAY and WAYLAND_DISPLAY are not set)";

    std::string why;
    // With a Wayland display named as well, a missing X socket need not be what stopped SDL, so
    // its text is used instead.
    if (x != nullptr && (wayland == nullptr || *wayland == '\0')) {
        const std::string socket = localXSocket(x);
        std::error_code error;
        if (!socket.empty() && !std::filesystem::exists(socket, error))
            why = "no X server runs there (no " + socket + ")";
    }
    if (why.empty())
        why = sdlError.empty() ? "the window system gives no reason" : std::string(sdlError);
    return named + " cannot be opened: " + why;
#endif
}

}  // namespace qx
