#pragma once

#include <SDL_render.h>

#include <string>
#include <vector>

#include "hosts/window/picture_geometry.h"

namespace qx {

// Draws lines of text in the VGA font, white on a dark panel that lets the picture show
// through, centred over the picture the renderer has just drawn, as large as whole
// multiples of the font let it be within nine tenths of the picture.
void drawHelpOverlay(SDL_Renderer* renderer, const PixelRect& picture,
                     const std::vector<std::string>& lines);

}  // namespace qx
