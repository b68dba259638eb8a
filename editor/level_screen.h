#pragma once

#include <optional>
#include <span>

#include "editor/level_reader.h"
#include "pc/adapter.h"

namespace qx {

// What the editing screen shows under a level.
struct LevelBackground {
    // A whole 256-colour PCX file, such as edback.pcx or builtInBackground().
    std::span<const uint8_t> picture;
    // False: the picture's colours, but black where its pixels would be.
    bool showPixels = true;
};

// The editing screen of a level after its last line, exactly as qxeditor --continue shows
// it before the first key: graphics mode, the background faded in, the records replayed
// through the editor's own steps. Gives the adapter's frame buffer and colour registers,
// or nothing when the picture is not one the editor shows whole. records are those of a
// reading without problems.
std::optional<Adapter> levelScreen(const LevelBackground& background,
                                   std::span<const LevelRecord> records);

}  // namespace qx
