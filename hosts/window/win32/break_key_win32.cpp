// Windows' Ctrl+Break key, seen in the window's messages before SDL translates them.
#include <SDL.h>

#include "hosts/window/break_key.h"

namespace qx {
namespace {

constexpr unsigned kKeyDown = 0x0100;  // WM_KEYDOWN
constexpr Uint64 kCancelKey = 0x03;    // VK_CANCEL: Ctrl+Break

void (*gOnBreak)() = nullptr;

void watchMessage(void* userData, void* window, unsigned message, Uint64 key, Sint64 details) {
    (void)userData;
    (void)window;
    (void)details;
    if (message == kKeyDown && key == kCancelKey)
        gOnBreak();
}

}  // namespace

void watchBreakKey(void (*onBreak)()) {
    gOnBreak = onBreak;
    SDL_SetWindowsMessageHook(watchMessage, nullptr);
}

}  // namespace qx
