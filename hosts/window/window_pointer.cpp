/*
 * Turns SDL's mouse events into presses, moves, leaves and releases for editing_, the one state
 * kept here. A position goes from window points to drawable pixels in pixelOf and on to the PC
 * screen in pcPixelAt, by the picture rectangle passed with the event. handle answers true for the
 * button, motion and wheel events, even those it does nothing with, and false for the rest.
 */
#include "hosts/window/window_pointer.h"

#include <cmath>

#include "pc/adapter.h"

namespace qx {

PcPixel pcPixelAt(const PixelRect& picture, double drawableX, double drawableY) {
    if (picture.width <= 0 || picture.height <= 0) {
        return {-1, -1};
    }
    // Floor and not a plain cast: with a picture 640 wide at x 160, drawable 170.5 gives 5.25, so
    // pixel 5, and 159.5 gives -0.25, so -1. A cast would make that 0, a pixel on the screen.
    return {static_cast<int>(std::floor((drawableX - picture.x) * kScreenWidth / picture.width)),
            static_cast<int>(std::floor((drawableY - picture.y) * kScreenHeight / picture.height))};
}

std::optional<PcPixel> WindowPointer::pixelOf(int windowX, int windowY, SDL_Window* window,
                                              SDL_Renderer* renderer,
                                              const PixelRect& picture) const {
    int windowWidth = 0;
    int windowHeight = 0;
    int drawableWidth = 0;
    int drawableHeight = 0;
    SDL_GetWindowSize(window, &windowWidth, &windowHeight);
    // Without both sizes there is no scale, and a window side of 0 would be divided by below.
    if (SDL_GetRendererOutputSize(renderer, &drawableWidth, &drawableHeight) != 0 ||
        windowWidth <= 0 || windowHeight <= 0) {
        return std::nullopt;
    }
    // The centre of the window point, in the drawable's pixels.
    const double x = (windowX + 0.5) * drawableWidth / windowWidth;
    const double y = (windowY + 0.5) * drawableHeight / windowHeight;
    return pcPixelAt(picture, x, y);
}

bool WindowPointer::handle(const SDL_Event& event, SDL_Window* window, SDL_Renderer* renderer,
                           const PixelRect& picture, bool graphics) {
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (event.button.button != SDL_BUTTON_LEFT || event.button.which == SDL_TOUCH_MOUSEID)
                return true;
            if (event.type == SDL_MOUSEBUTTONUP) {
                // Passed on without a pixel, so a drag let go beside the picture ends too.
                editing_.release();
                return true;
            }
            const std::optional<PcPixel> pixel =
                pixelOf(event.button.x, event.button.y, window, renderer, picture);
            // Whether it acts is told when its turn comes: keys typed before it may be
            // bringing the editing screen up.
            if (pixel)
                editing_.press(*pixel);
            return true;
        }
        case SDL_MOUSEMOTION: {
            const std::optional<PcPixel> pixel =
                pixelOf(event.motion.x, event.motion.y, window, renderer, picture);
            if (pixel) {
                editing_.move(*pixel);
                if (!graphics)
                    editing_.leave();
            } else {
                editing_.leave();
            }
            return true;
        }
        case SDL_MOUSEWHEEL:
            return true;
        case SDL_WINDOWEVENT:
            // Still answered with false: the caller may have its own use for window events.
            if (event.window.event == SDL_WINDOWEVENT_LEAVE)
                editing_.leave();
            return false;
        default:
            return false;
    }
}

}  // namespace qx
