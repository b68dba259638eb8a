#pragma once

#include <SDL_events.h>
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

// A window's fullscreen state, whether it is maximised, and the size and place it has, or
// had, as a window of its own size (neither fullscreen, maximised nor minimised): the ones
// it returns to. Fullscreen is desktop fullscreen where a window manager gives it, and
// otherwise a window moved and sized to cover its display; leaving it restores the window's
// size and place either way.
class WindowPlacement {
  public:
    // opened: the size the window was made with and the place asked for, if any: its own
    // size and place even when it was made to open maximised.
    WindowPlacement(SDL_Window* window, const OpeningGeometry& opened);

    bool fullscreen() const { return fullscreen_; }
    void setFullscreen(bool on);

    // Maximised as a window: now, or when it went fullscreen.
    bool maximised() const { return maximised_; }

    // Every window event of SDL's, in their order: sizes, moves, maximising, minimising and
    // restoring keep the window's own size and place up to date. The place is the window's
    // own top left corner, as SDL reports it, the one remembered and asked for. A window
    // manager may put a window somewhere else than asked (its frame where the window
    // asked to be): the first move the window reports, soon after it opened, tells how far,
    // and the window is moved back by as much.
    void windowEvent(const SDL_WindowEvent& event, uint32_t millisecondsOpen);

    // The window's size and place as a window: now, or the last ones before fullscreen.
    PixelSize windowedSize();
    PixelPoint windowedPosition();

  private:
    // Whether the window is at its own size (not fullscreen, maximised or minimised) as of
    // the events taken so far; and whether SDL says so now too.
    bool atOwnSize() const;
    bool showsOwnSizeNow() const;
    // The place the window is being moved back to, when the window manager put it elsewhere.
    std::optional<PixelPoint> windowMoved(PixelPoint reported, uint32_t millisecondsOpen);
    // Whether the window is maximised now, at this size or place.
    bool maximisedAt(PixelSize size) const;
    bool maximisedAt(PixelPoint position) const;
    void noteWindowed();

    SDL_Window* window_;
    bool fullscreen_ = false;
    bool coveringDisplay_ = false;  // fullscreen by covering the display
    bool maximised_ = false;
    bool minimised_ = false;
    bool openedMaximised_ = false;
    PixelSize windowedSize_;
    PixelPoint windowedPosition_;
    std::optional<PixelPoint> requested_;
    // Where the window is being moved back to after the window manager put it elsewhere,
    // and how far off the window manager puts a window that is moved.
    std::optional<PixelPoint> movingBackTo_;
    PixelPoint moveOffset_;
};

}  // namespace qx
