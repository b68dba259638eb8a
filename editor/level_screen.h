#pragma once

#include <memory>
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
// through the editor's own steps. A picture the editor passes over (another PCX version, no
// palette block) leaves the screen black in the mode's own colours, as in the editor.
// Gives the adapter's frame buffer and colour registers, or nothing when the picture is
// one on which the editor ends with a read error. records are those of a reading without
// problems.
std::optional<Adapter> levelScreen(const LevelBackground& background,
                                   std::span<const LevelRecord> records);

// The same screen made record by record, as a level file is read.
class LevelScreen {
  public:
    explicit LevelScreen(const LevelBackground& background);
    ~LevelScreen();
    LevelScreen(const LevelScreen&) = delete;
    LevelScreen& operator=(const LevelScreen&) = delete;

    // False when the editor would end with a read error on the picture; then the records
    // are not drawn.
    bool shown() const { return shown_; }
    // The editor passed over the picture: the level stands on black.
    bool passedOver() const { return passedOver_; }
    void replay(const LevelRecord& record);
    const Adapter& adapter() const;

  private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
    bool shown_ = false;
    bool passedOver_ = false;
};

}  // namespace qx
