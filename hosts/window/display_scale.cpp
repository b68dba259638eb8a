#include "hosts/window/display_scale.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace qx {
namespace {

int scaled(int length, double factor) {
    return static_cast<int>(std::lround(length * factor));
}

}  // namespace

void prepareDisplayScaling() {
    // Read by SDL on Windows only. The awareness is the manifest's, said again for a program
    // started without it; SDL's own scaling of window sizes stays off: the host scales.
    SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
    SDL_SetHint(SDL_HINT_WINDOWS_DPI_SCALING, "0");
}

double displayScale(int displayIndex) {
#ifdef _WIN32
    // Windows' 100 % is 96 DPI; SDL asks the monitor's own DPI (GetDpiForMonitor).
    float horizontal = 0;
    if (SDL_GetDisplayDPI(displayIndex, nullptr, &horizontal, nullptr) == 0 && horizontal >= 96)
        return horizontal / 96.0;
#else
    (void)displayIndex;
#endif
    return 1.0;
}

OpeningGeometry scaledOpeningGeometry(const WindowSettings& settings,
                                      const std::vector<PixelRect>& usableDisplays, double scale) {
    OpeningGeometry geometry = openingGeometry(settings, usableDisplays);
    if (settings.size || usableDisplays.empty() || scale <= 1.0)
        return geometry;
    const PixelRect& primary = usableDisplays.front();
    const PixelSize size = defaultWindowSize(
        {scaled(primary.width, 1.0 / scale), scaled(primary.height, 1.0 / scale)});
    geometry.size = {std::min(scaled(size.width, scale), primary.width),
                     std::min(scaled(size.height, scale), primary.height)};
    return geometry;
}

void followDisplayScale(SDL_Window* window, const SDL_WindowEvent& event, double& scale) {
    if (event.event != SDL_WINDOWEVENT_DISPLAY_CHANGED)
        return;
    const double now = displayScale(event.data1);
    if (now == scale)
        return;
    const Uint32 flags = SDL_GetWindowFlags(window);
    if ((flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_MAXIMIZED |
                  SDL_WINDOW_MINIMIZED)) == 0) {
        int width = 0;
        int height = 0;
        SDL_GetWindowSize(window, &width, &height);
        SDL_SetWindowSize(window, scaled(width, now / scale), scaled(height, now / scale));
    }
    scale = now;
}

}  // namespace qx
