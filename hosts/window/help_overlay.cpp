/*
 * Paints the panel and its text into a pixel buffer in memory, then has the renderer blend it over
 * the picture as a texture. The texture lives for one call only, so the panel must be drawn again
 * for each picture that is to show it.
 */
#include "hosts/window/help_overlay.h"

#include <algorithm>
#include <cstdint>

#include "pc/vga_font.h"

namespace qx {
namespace {

constexpr int kGlyphWidth = 9;
constexpr int kGlyphHeight = 16;
constexpr uint32_t kPanel = 0xE0101020;  // ARGB: a dark blue, mostly opaque
constexpr uint32_t kText = 0xFFFFFFFF;

}  // namespace

void drawHelpOverlay(SDL_Renderer* renderer, const PixelRect& picture,
                     const std::vector<std::string>& lines) {
    size_t longest = 0;
    for (const std::string& line : lines)
        longest = std::max(longest, line.size());
    // The two extra cells each way leave a margin of one cell: 10 lines of up to 40 characters
    // make 378x192 pixels. They also keep both sizes above zero when there are no lines, which the
    // divisions below need.
    const int width = static_cast<int>(longest + 2) * kGlyphWidth;
    const int height = static_cast<int>(lines.size() + 2) * kGlyphHeight;
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, kPanel);
    for (size_t row = 0; row < lines.size(); ++row) {
        for (size_t column = 0; column < lines[row].size(); ++column) {
            const auto code = static_cast<uint8_t>(lines[row][column]);
            for (int y = 0; y < kGlyphHeight; ++y) {
                const uint16_t bits = textGlyphRow(code, y);
                for (int x = 0; x < kGlyphWidth; ++x) {
                    // The leftmost pixel is the highest of the nine bits: x 0 tests bit 8, x 8
                    // tests bit 0.
                    if ((bits >> (kGlyphWidth - 1 - x)) & 1) {
                        const int px = static_cast<int>(column + 1) * kGlyphWidth + x;
                        const int py = static_cast<int>(row + 1) * kGlyphHeight + y;
                        pixels[static_cast<size_t>(py) * width + px] = kText;
                    }
                }
            }
        }
    }
    SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                             SDL_TEXTUREACCESS_STATIC, width, height);
    if (texture == nullptr)
        return;
    SDL_UpdateTexture(texture, nullptr, pixels.data(), width * 4);
    // Without blending, the panel's alpha would have no effect and the picture behind it would be
    // hidden.
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    // Whole division rounds down: a 378x192 panel over a 960x720 picture gets the smaller of 864 /
    // 378 = 2 and 648 / 192 = 3, so 2. The minimum of 1 keeps the font at its own size over a
    // small picture, where the panel may reach past the edges.
    const int scale =
        std::max(1, std::min(picture.width * 9 / 10 / width, picture.height * 9 / 10 / height));
    const SDL_Rect area{picture.x + (picture.width - width * scale) / 2,
                        picture.y + (picture.height - height * scale) / 2, width * scale,
                        height * scale};
    SDL_RenderCopy(renderer, texture, nullptr, &area);
    SDL_DestroyTexture(texture);
}

}  // namespace qx
