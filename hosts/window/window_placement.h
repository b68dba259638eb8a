#pragma once

#include <SDL_video.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "hosts/window/picture_geometry.h"
#include "hosts/window/window_settings.h"

namespace qx {

// The size and place a window opens with: the remembered ones when they still suit the
// desktop (the size fits on a display, and a good part of the window at that place is on
// one), else the default size, centred (no position).
struct OpeningGeometry {
    PixelSize size;
    std::optional<PixelPoint> position;
    friend bool operator==(const OpeningGeometry&, const OpeningGeometry&) = default;
};
OpeningGeometry openingGeometry(const WindowSettings& settings,
                                const std::vector<PixelRect>& usableDisplays);

// Whether a window manager looks after the desktop's windows. Without one (a bare X
// server) a window asking to be fullscreen is never resized, so the host covers the
// display itself.
bool windowManagerRunning(SDL_Window* window);

// A window's fullscreen state and the size and place it has, or had, as a window.
// Fullscreen is desktop fullscreen where a window manager gives it, and otherwise a
// window moved and sized to cover its display; leaving it restores the window's size and
// place either way.
class WindowPlacement {
  public:
    // requested: the place the window was opened at, if one was asked for.
    WindowPlacement(SDL_Window* window, std::optional<PixelPoint> requested);

    bool fullscreen() const { return fullscreen_; }
    void setFullscreen(bool on);

    // A window manager may put a window somewhere else than asked (beside its frame):
    // the first move the window reports, soon after it opened, tells how far, so that the
    // place remembered is the one to ask for next time.
    void windowMoved(PixelPoint reported, uint32_t millisecondsOpen);

    // The window's size and place as a window: now, or the last ones before fullscreen.
    PixelSize windowedSize();
    PixelPoint windowedPosition();

  private:
    void noteWindowed();

    SDL_Window* window_;
    bool fullscreen_ = false;
    bool coveringDisplay_ = false;  // fullscreen by covering the display
    PixelSize windowedSize_;
    PixelPoint windowedPosition_;
    std::optional<PixelPoint> requested_;
    PixelPoint managerOffset_;
};

}  // namespace qx
