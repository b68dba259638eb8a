// The level pictures of the browser edition's level list: the editing screen of a level as
// qxeditor --continue would show it, drawn by the editor's own replay.
#include <emscripten.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <span>

#include "editor/level_reader.h"
#include "editor/level_screen.h"
#include "graphics/pictures.h"
#include "hosts/common/screen_render.h"

extern "C" {

// Draws the level of levelBytes over the background picture (a whole PCX file; none: the
// editor's own) into rgba, 320x200 pixels of 4 bytes. Gives 0, or 1 when the level has
// problems the editor would not continue with, or 2 when the picture is not one the editor
// shows whole.
EMSCRIPTEN_KEEPALIVE int qx_level_picture(const uint8_t* levelBytes, int levelLength,
                                          const uint8_t* picture, int pictureLength,
                                          uint8_t* rgba) {
    const qx::LevelReading reading =
        qx::readLevel(std::span<const uint8_t>(levelBytes, static_cast<size_t>(levelLength)));
    if (!qx::problemsStoppingContinuing(reading.problems).empty())
        return 1;
    qx::LevelBackground background;
    background.picture = pictureLength > 0
                             ? std::span<const uint8_t>(picture, static_cast<size_t>(pictureLength))
                             : qx::builtInBackground();
    std::optional<qx::Adapter> screen = qx::levelScreen(background, reading.records);
    if (!screen)
        return 2;
    qx::RgbImage image;
    qx::renderScreen(*screen, qx::BlinkPhase{}, image);
    const size_t pixels = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    for (size_t i = 0; i < pixels; ++i) {
        std::memcpy(rgba + i * 4, image.pixels.data() + i * 3, 3);
        rgba[i * 4 + 3] = 255;
    }
    return 0;
}
}
