#pragma once

#include <SDL_render.h>

#include "hosts/common/screen_render.h"
#include "hosts/window/picture_geometry.h"

namespace qx {

// Draws the PC's picture into a window's renderer, scaled as asked: it keeps the picture's
// texture and, for sharp scaling, the texture of its whole-pixel enlargement.
class PictureRenderer {
  public:
    explicit PictureRenderer(SDL_Renderer* renderer);
    ~PictureRenderer();
    PictureRenderer(const PictureRenderer&) = delete;
    PictureRenderer& operator=(const PictureRenderer&) = delete;

    // Fills the drawable with border and the picture placed in it, ready to present.
    // False when a texture could not be made (the drawable is then just the border).
    bool draw(const RgbImage& picture, Rgb border, Scaling scaling, Aspect aspect);

    // The renderer lost its textures (a device reset): they are made again.
    void forgetTextures();

  private:
    bool upload(const RgbImage& picture);
    SDL_Texture* enlarged(PixelSize prescale);

    SDL_Renderer* renderer_;
    int maxTextureSize_ = 8192;
    SDL_Texture* source_ = nullptr;
    PixelSize sourceSize_;
    SDL_Texture* enlarged_ = nullptr;
    PixelSize enlargedSize_;
};

}  // namespace qx
