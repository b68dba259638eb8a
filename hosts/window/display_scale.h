#pragma once

#include <SDL_video.h>

#include <vector>

#include "hosts/window/picture_geometry.h"
#include "hosts/window/window_placement.h"
#include "hosts/window/window_settings.h"

// The window's size on screens of every scale (a laptop at 200 %, a second monitor at 100 %).
// On Windows the programs are per-monitor DPI aware (their manifest), so SDL sizes windows in
// real pixels and Windows scales nothing: the host sizes the window by the monitor's scale
// itself, and draws the picture in the window's real pixels, sharp. Elsewhere the scale is 1
// (SDL_WINDOW_ALLOW_HIGHDPI gives the drawable its real pixels where the desktop scales).
namespace qx {

// Asked before SDL's video starts: SDL keeps to real pixels and per-monitor awareness.
void prepareDisplayScaling();

// The scale of a display: its DPI over Windows' 96 (2 at 200 %); 1 where not known.
double displayScale(int displayIndex);

// The size and place to open with, as openingGeometry gives them, but with the default size
// (960x720 to the eye, capped by the usable area) in the real pixels of a display of this
// scale. A remembered size is the window's own and stays as it was.
OpeningGeometry scaledOpeningGeometry(const WindowSettings& settings,
                                      const std::vector<PixelRect>& usableDisplays, double scale);

// Keeps a window's size to the eye when it moves to a display of another scale: called with
// each of SDL's window events; a window at its own size (not maximised or fullscreen) is
// resized by the ratio of the scales. scale is the window's display's, updated.
void followDisplayScale(SDL_Window* window, const SDL_WindowEvent& event, double& scale);

}  // namespace qx
