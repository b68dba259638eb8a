#include "hosts/window/picture_renderer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace qx {
namespace {

// One format for every texture: the one renderers keep natively, and the one SDL's
// software renderer can filter linearly.
constexpr Uint32 kTextureFormat = SDL_PIXELFORMAT_ARGB8888;

void destroy(SDL_Texture*& texture) {
    if (texture)
        SDL_DestroyTexture(texture);
    texture = nullptr;
}

}  // namespace

PictureRenderer::PictureRenderer(SDL_Renderer* renderer) : renderer_(renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer_, &info) == 0 && info.max_texture_width > 0 &&
        info.max_texture_height > 0) {
        maxTextureSize_ = std::min(info.max_texture_width, info.max_texture_height);
    }
    if (!SDL_RenderTargetSupported(renderer_))
        maxTextureSize_ = 0;  // no enlargement: sharp falls back to linear filtering
}

PictureRenderer::~PictureRenderer() {
    forgetTextures();
}

void PictureRenderer::forgetTextures() {
    destroy(source_);
    destroy(enlarged_);
    sourceSize_ = {};
    enlargedSize_ = {};
}

bool PictureRenderer::upload(const RgbImage& picture) {
    PixelSize size{picture.width, picture.height};
    if (!source_ || !(sourceSize_ == size)) {
        destroy(source_);
        source_ = SDL_CreateTexture(renderer_, kTextureFormat, SDL_TEXTUREACCESS_STREAMING,
                                    size.width, size.height);
        if (!source_)
            return false;
        sourceSize_ = size;
    }
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(source_, nullptr, &pixels, &pitch) != 0)
        return false;
    const uint8_t* in = picture.pixels.data();
    for (int y = 0; y < size.height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) +
                                                static_cast<ptrdiff_t>(y) * pitch);
        for (int x = 0; x < size.width; ++x, in += 3)
            row[x] = 0xFF000000u | (uint32_t{in[0]} << 16) | (uint32_t{in[1]} << 8) | in[2];
    }
    SDL_UnlockTexture(source_);
    return true;
}

// The picture enlarged by whole factors with nearest, in a texture of its own.
SDL_Texture* PictureRenderer::enlarged(PixelSize prescale) {
    PixelSize size{sourceSize_.width * prescale.width, sourceSize_.height * prescale.height};
    if (!enlarged_ || !(enlargedSize_ == size)) {
        destroy(enlarged_);
        enlarged_ = SDL_CreateTexture(renderer_, kTextureFormat, SDL_TEXTUREACCESS_TARGET,
                                      size.width, size.height);
        if (!enlarged_)
            return nullptr;
        SDL_SetTextureScaleMode(enlarged_, SDL_ScaleModeLinear);
        enlargedSize_ = size;
    }
    SDL_SetTextureScaleMode(source_, SDL_ScaleModeNearest);
    if (SDL_SetRenderTarget(renderer_, enlarged_) != 0)
        return nullptr;
    SDL_RenderCopy(renderer_, source_, nullptr, nullptr);
    SDL_SetRenderTarget(renderer_, nullptr);
    return enlarged_;
}

bool PictureRenderer::draw(const RgbImage& picture, Rgb border, Scaling scaling, Aspect aspect) {
    bool uploaded = upload(picture);
    int width = 0;
    int height = 0;
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    PicturePlacement placement =
        placePicture({width, height}, sourceSize_, scaling, aspect, std::max(maxTextureSize_, 1));
    SDL_Texture* shown = source_;
    if (uploaded && scaling == Scaling::Sharp && !(placement.prescale == PixelSize{1, 1})) {
        shown = enlarged(placement.prescale);
        if (!shown)
            shown = source_;  // no enlargement: linear filtering all the way
    }
    if (shown == source_ && uploaded) {
        bool linear = scaling == Scaling::Smooth || scaling == Scaling::Sharp;
        SDL_SetTextureScaleMode(source_, linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    }
    SDL_SetRenderDrawColor(renderer_, border.r, border.g, border.b, 255);
    SDL_RenderClear(renderer_);
    if (!uploaded)
        return false;
    SDL_Rect target{placement.rect.x, placement.rect.y, placement.rect.width,
                    placement.rect.height};
    SDL_RenderCopy(renderer_, shown, nullptr, &target);
    return true;
}

}  // namespace qx
