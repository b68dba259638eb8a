/*
 * Picks one of two built-in drawings by program name, doubles it in each direction into a
 * temporary buffer and hands that to SDL as the window's icon.
 */
#include "hosts/window/window_icon.h"

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "hosts/window/window_icons.h"

namespace qx {
namespace {

constexpr int kDrawingSize = 32;
constexpr int kScale = 2;

}  // namespace

void setProgramIcon(SDL_Window* window, std::string_view programName) {
    const unsigned char* drawing = programName == "qxsetup" ? kSetupWindowIcon : kEditorWindowIcon;
    constexpr int kSize = kDrawingSize * kScale;
    std::vector<uint8_t> pixels(static_cast<size_t>(kSize) * kSize * 4);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            // Integer division repeats each drawing pixel in a 2x2 block: x 5, y 3 reads column 2,
            // row 1, at byte (1 * 32 + 2) * 4 = 136.
            const unsigned char* from = drawing + ((y / kScale) * kDrawingSize + x / kScale) * 4;
            uint8_t* to = &pixels[(static_cast<size_t>(y) * kSize + x) * 4];
            for (int i = 0; i < 4; ++i)
                to[i] = from[i];
        }
    }
    // The surface borrows the buffer without copying it, so pixels must outlive icon.
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), kSize, kSize, 32,
                                                           kSize * 4, SDL_PIXELFORMAT_RGBA32);
    if (icon == nullptr)
        return;  // the window keeps the window manager's own icon
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

}  // namespace qx
