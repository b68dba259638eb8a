/*
 * Finds built-in PCX files by enum value and draws them into the frame buffer, then touches the
 * adapter.
 */
#include "graphics/pictures.h"

#include <stdexcept>

#include "graphics/pcx.h"
#include "graphics/picture_data.h"
#include "graphics/vga.h"
#include "pc/machine.h"

namespace qx {

std::span<const uint8_t> pictureData(Picture picture) {
    return kBuiltInPictures.at(static_cast<size_t>(picture));
}

std::span<const uint8_t> builtInBackground() {
    return kBuiltInBackground;
}

void drawPicture(Vga& vga, Picture picture, uint16_t x, uint16_t y) {
    drawPcxImage(x, y, pictureData(picture), vga.frameBuffer());
    vga.machine().adapter.touch();
}

Picture brickPicture(int set, int color) {
    if (set < 0 || set > 2 || color < 1 || color > 7)
        throw std::out_of_range("no brick picture for that set and colour");
    // Relies on Picture listing the bricks by set, then colour: set 1, colour 3 gives BrickA1 + 9,
    // which is BrickB3.
    return static_cast<Picture>(static_cast<int>(Picture::BrickA1) + set * 7 + color - 1);
}

}  // namespace qx
