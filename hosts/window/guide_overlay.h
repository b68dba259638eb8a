#pragma once

#include <SDL_render.h>

#include <vector>

#include "hosts/common/guides.h"
#include "hosts/window/picture_geometry.h"

namespace qx {

// Draws the guides over the picture the renderer has just drawn at picture (its place in
// the drawable), clipped to it. Only the window's picture gets them: screenshots and
// snapshots are made from the PC's screen.
void drawGuideOverlay(SDL_Renderer* renderer, const PixelRect& picture,
                      const std::vector<GuideRect>& rects);

}  // namespace qx
