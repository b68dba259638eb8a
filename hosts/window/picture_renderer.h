#pragma once

#include <SDL_render.h>

#include <cstdint>
#include <vector>

#include "hosts/common/screen_render.h"
#include "hosts/window/picture_geometry.h"
#include "hosts/window/sharp_scaler.h"
#include "pc/adapter.h"

namespace qx {

// Draws the PC's screen into a window's renderer, scaled as asked. With a renderer that
// has a graphics processor, sharp scaling enlarges the picture by whole factors in a
// texture and filters it linearly the rest of the way; SDL's software renderer scales
// on the processor, where SharpScaler does it in one pass.
class PictureRenderer {
  public:
    explicit PictureRenderer(SDL_Renderer* renderer);
    ~PictureRenderer();
    PictureRenderer(const PictureRenderer&) = delete;
    PictureRenderer& operator=(const PictureRenderer&) = delete;

    // Fills the drawable with the border colour and the screen placed in it, ready to
    // present. False when a texture could not be made (the drawable is then the border).
    bool draw(const Adapter& adapter, BlinkPhase phase, Scaling scaling, Aspect aspect);

    // Where the last draw put the picture in the drawable.
    const PixelRect& pictureRect() const { return pictureRect_; }

    // The renderer lost its textures (a device reset): they are made again.
    void forgetTextures();

  private:
    bool upload(const Adapter& adapter, BlinkPhase phase);
    SDL_Texture* enlarged(PixelSize prescale);
    SDL_Texture* scaledOnProcessor(const Adapter& adapter, BlinkPhase phase, PixelSize size);
    void fillBorder(PixelSize drawable, const PixelRect& picture, Rgb border);

    SDL_Renderer* renderer_;
    bool software_ = false;
    int maxTextureSize_ = 8192;
    SDL_Texture* source_ = nullptr;
    PixelSize sourceSize_;
    SDL_Texture* enlarged_ = nullptr;
    PixelSize enlargedSize_;
    SDL_Texture* scaled_ = nullptr;
    PixelSize scaledSize_;
    std::vector<uint32_t> screen_;
    SharpScaler scaler_;
    PixelRect pictureRect_;
};

}  // namespace qx
