/*
 * Fills the guide rectangles over the picture through the renderer, moving each from picture
 * coordinates to its place in the drawable; the draw colour stays at the last guide's.
 */
#include "hosts/window/guide_overlay.h"

namespace qx {

void drawGuideOverlay(SDL_Renderer* renderer, const PixelRect& picture,
                      const std::vector<GuideRect>& rects) {
    if (rects.empty())
        return;
    const SDL_Rect clip{picture.x, picture.y, picture.width, picture.height};
    SDL_RenderSetClipRect(renderer, &clip);
    for (const GuideRect& rect : rects) {
        SDL_SetRenderDrawBlendMode(renderer,
                                   rect.alpha == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer, rect.color.r, rect.color.g, rect.color.b, rect.alpha);
        const SDL_Rect area{picture.x + rect.x, picture.y + rect.y, rect.width, rect.height};
        SDL_RenderFillRect(renderer, &area);
    }
    // Null turns clipping off; left on, it would confine later drawing to this picture's
    // rectangle.
    SDL_RenderSetClipRect(renderer, nullptr);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
}

}  // namespace qx
