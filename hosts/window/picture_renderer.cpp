/*
 * Draws the PC's screen and its border through an SDL renderer. draw places the picture, then gets
 * a texture by one of three ways: scaled on the processor, uploaded and enlarged by whole factors,
 * or uploaded alone, each falling back to a simpler one when it fails. The textures are kept
 * between pictures and made again when their size changes. draw leaves presenting to its caller.
 */
#include "hosts/window/picture_renderer.h"

#include <algorithm>
#include <cstddef>

namespace qx {
namespace {

// One format for every texture: 32 bits a pixel without alpha, which renderers keep
// natively, SDL's software renderer can filter linearly, and copies without blending.
constexpr Uint32 kTextureFormat = SDL_PIXELFORMAT_RGB888;

void destroy(SDL_Texture*& texture) {
    if (texture)
        SDL_DestroyTexture(texture);
    texture = nullptr;
}

// Makes texture size x size with access, unless it already is.
bool ensureTexture(SDL_Renderer* renderer, SDL_Texture*& texture, PixelSize& current,
                   PixelSize size, int access) {
    if (texture && current == size)
        return true;
    destroy(texture);
    // Cleared before the attempt, so that a failed creation leaves no size behind and the next
    // call tries again.
    current = {};
    texture = SDL_CreateTexture(renderer, kTextureFormat, access, size.width, size.height);
    if (!texture)
        return false;
    current = size;
    return true;
}

}  // namespace

PictureRenderer::PictureRenderer(SDL_Renderer* renderer) : renderer_(renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer_, &info) == 0) {
        software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
        if (info.max_texture_width > 0 && info.max_texture_height > 0)
            maxTextureSize_ = std::min(info.max_texture_width, info.max_texture_height);
    }
    // With 0, draw passes a limit of 1 to placePicture, whose factors then come out as 1x1, so
    // enlarged is not called.
    if (!SDL_RenderTargetSupported(renderer_))
        maxTextureSize_ = 0;  // no enlargement: sharp falls back to linear filtering
}

// The textures belong to the renderer, and SDL frees them along with it, so this must run while
// the renderer still exists.
PictureRenderer::~PictureRenderer() {
    forgetTextures();
}

void PictureRenderer::forgetTextures() {
    destroy(source_);
    destroy(enlarged_);
    destroy(scaled_);
    sourceSize_ = {};
    enlargedSize_ = {};
    scaledSize_ = {};
}

bool PictureRenderer::upload(const Adapter& adapter, BlinkPhase phase) {
    ScreenSize screen = screenSize(adapter);
    if (!ensureTexture(renderer_, source_, sourceSize_, {screen.width, screen.height},
                       SDL_TEXTUREACCESS_STREAMING))
        return false;
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(source_, nullptr, &pixels, &pitch) != 0)
        return false;
    // SDL gives the pitch in bytes, and it may exceed the width of a row; the stride here is in
    // pixels.
    renderScreenArgb(adapter, phase, static_cast<uint32_t*>(pixels),
                     pitch / static_cast<int>(sizeof(uint32_t)));
    SDL_UnlockTexture(source_);
    return true;
}

// The picture enlarged by whole factors with nearest, in a texture of its own.
SDL_Texture* PictureRenderer::enlarged(PixelSize prescale) {
    PixelSize size{sourceSize_.width * prescale.width, sourceSize_.height * prescale.height};
    if (!ensureTexture(renderer_, enlarged_, enlargedSize_, size, SDL_TEXTUREACCESS_TARGET))
        return nullptr;
    SDL_SetTextureScaleMode(enlarged_, SDL_ScaleModeLinear);
    // Two filters for two steps: the source is copied with nearest here, and the enlarged texture
    // is filtered linearly when draw copies it to the window.
    SDL_SetTextureScaleMode(source_, SDL_ScaleModeNearest);
    if (SDL_SetRenderTarget(renderer_, enlarged_) != 0)
        return nullptr;
    SDL_RenderCopy(renderer_, source_, nullptr, nullptr);
    // Back to the window before returning, else the border and the picture would be drawn into
    // this texture.
    SDL_SetRenderTarget(renderer_, nullptr);
    return enlarged_;
}

// The picture scaled to size by SharpScaler, in a texture that is copied as it is.
SDL_Texture* PictureRenderer::scaledOnProcessor(const Adapter& adapter, BlinkPhase phase,
                                                PixelSize size) {
    ScreenSize screen = screenSize(adapter);
    // Rendered into plain memory first, because the scaler has to read the pixels, and a locked
    // streaming texture is meant for writing.
    screen_.resize(static_cast<size_t>(screen.width) * screen.height);
    renderScreenArgb(adapter, phase, screen_.data(), screen.width);
    if (!ensureTexture(renderer_, scaled_, scaledSize_, size, SDL_TEXTUREACCESS_STREAMING))
        return nullptr;
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(scaled_, nullptr, &pixels, &pitch) != 0)
        return nullptr;
    scaler_.scale(screen_.data(), screen.width, screen.height, screen.width,
                  static_cast<uint32_t*>(pixels), size.width, size.height,
                  pitch / static_cast<int>(sizeof(uint32_t)));
    SDL_UnlockTexture(scaled_);
    return scaled_;
}

// The border colour around the picture, in up to four bars; the picture covers the rest.
void PictureRenderer::fillBorder(PixelSize drawable, const PixelRect& picture, Rgb border) {
    SDL_SetRenderDrawColor(renderer_, border.r, border.g, border.b, 255);
    const int right = picture.x + picture.width;
    const int bottom = picture.y + picture.height;
    // The top and bottom bars take the full width and the side ones just the picture's height, so
    // they do not overlap. A 640x400 picture centred in 960x720 gets two bars of 960x160 and two
    // of 160x400.
    const SDL_Rect bars[] = {
        {0, 0, drawable.width, picture.y},
        {0, bottom, drawable.width, drawable.height - bottom},
        {0, picture.y, picture.x, picture.height},
        {right, picture.y, drawable.width - right, picture.height},
    };
    for (const SDL_Rect& bar : bars) {
        if (bar.w > 0 && bar.h > 0)
            SDL_RenderFillRect(renderer_, &bar);
    }
}

bool PictureRenderer::draw(const Adapter& adapter, BlinkPhase phase, Scaling scaling,
                           Aspect aspect) {
    const Rgb border = registerColor(adapter, 0);
    int width = 0;
    int height = 0;
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    const PixelSize drawable{width, height};
    ScreenSize screen = screenSize(adapter);
    PicturePlacement placement = placePicture(drawable, {screen.width, screen.height}, scaling,
                                              aspect, std::max(maxTextureSize_, 1));
    const PixelRect& rect = placement.rect;
    // Set before anything can fail, so it holds this call's placement even when draw gives false.
    pictureRect_ = rect;
    SDL_Texture* shown = nullptr;
    // The processor's way is for the software renderer and for a picture no smaller than the
    // screen in both directions; if it gives null, the texture path below takes over.
    if (software_ && scaling == Scaling::Sharp && rect.width >= screen.width &&
        rect.height >= screen.height) {
        shown = scaledOnProcessor(adapter, phase, {rect.width, rect.height});
    }
    if (!shown) {
        if (!upload(adapter, phase)) {
            // Without a picture the whole drawable gets the border colour, rather than keeping
            // what was there.
            SDL_SetRenderDrawColor(renderer_, border.r, border.g, border.b, 255);
            SDL_RenderClear(renderer_);
            return false;
        }
        shown = source_;
        // Factors of 1x1 would merely copy the source, so the extra texture is skipped.
        if (scaling == Scaling::Sharp && !(placement.prescale == PixelSize{1, 1}))
            shown = enlarged(placement.prescale);
        if (!shown)
            shown = source_;  // no enlargement: linear filtering all the way
        if (shown == source_) {
            bool linear = scaling == Scaling::Smooth || scaling == Scaling::Sharp;
            // Set again for each picture: the scaling may have changed, and enlarged leaves the
            // source on nearest.
            SDL_SetTextureScaleMode(source_, linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
        }
    }
    fillBorder(drawable, rect, border);
    SDL_Rect target{rect.x, rect.y, rect.width, rect.height};
    SDL_RenderCopy(renderer_, shown, nullptr, &target);
    return true;
}

}  // namespace qx
