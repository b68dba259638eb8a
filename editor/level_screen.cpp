/*
 * Draws a level with no window or input by running the editor's own steps on a private machine.
 * The constructor enters graphics mode, loads the background and then starts the replayer; each
 * record passed to replay draws on top, and adapter gives the result at any point. levelScreen
 * does all this for a whole list.
 */
#include "editor/level_screen.h"

#include <algorithm>
#include <optional>

#include "editor/editor_session.h"
#include "editor/level_replay.h"
#include "graphics/pcx.h"
#include "graphics/vga.h"
#include "pc/host.h"
#include "pc/machine.h"

namespace qx {
namespace {

// No screen, no keys, no files: a clock that jumps to every deadline, so the fade-in of the
// background takes no time.
class StillHost : public Host {
  public:
    uint64_t nowNs() override { return nowNs_; }
    void runUntil(Machine&, uint64_t deadlineNs, bool) override {
        // A deadline already past leaves the clock alone, so time never runs backwards.
        nowNs_ = std::max(nowNs_, deadlineNs);
    }
    void userMessage(std::string_view, bool) override {}

  private:
    uint64_t nowNs_ = 0;
};

}  // namespace

struct LevelScreen::Parts {
    Parts() : machine(host, {}, {}), vga(machine), session(machine, vga) {}

    // Keep this order: each later member is built from ones above it and destroyed before them.
    StillHost host;
    Machine machine;
    Vga vga;
    EditorSession session;
    std::optional<LevelReplayer> replayer;
};

LevelScreen::LevelScreen(const LevelBackground& background) : parts_(std::make_unique<Parts>()) {
    parts_->vga.enterGraphicsMode();
    const PcxLoadOutcome outcome = loadPcxPicture(parts_->machine, parts_->vga, background.picture);
    if (outcome == PcxLoadOutcome::ReadError) {
        return;
    }
    passedOver_ = outcome == PcxLoadOutcome::PassedOver;
    if (!background.showPixels) {
        // Only between load and replayer: earlier, the picture would cover it; later, it would
        // wipe the opening drawing.
        parts_->vga.frameBuffer().fill(0);
    }
    shown_ = true;
    parts_->replayer.emplace(parts_->session);
}

LevelScreen::~LevelScreen() = default;

void LevelScreen::replay(const LevelRecord& record) {
    if (parts_->replayer) {
        parts_->replayer->replay(record);
    }
}

const Adapter& LevelScreen::adapter() const {
    return parts_->machine.adapter;
}

std::optional<Adapter> levelScreen(const LevelBackground& background,
                                   std::span<const LevelRecord> records) {
    LevelScreen screen(background);
    if (!screen.shown()) {
        return std::nullopt;
    }
    for (const LevelRecord& record : records) {
        screen.replay(record);
    }
    // Returned as a copy, since the machine holding the adapter ends with screen.
    return screen.adapter();
}

}  // namespace qx
