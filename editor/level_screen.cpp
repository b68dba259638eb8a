#include "editor/level_screen.h"

#include <algorithm>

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
        nowNs_ = std::max(nowNs_, deadlineNs);
    }
    void userMessage(std::string_view, bool) override {}

  private:
    uint64_t nowNs_ = 0;
};

}  // namespace

std::optional<Adapter> levelScreen(const LevelBackground& background,
                                   std::span<const LevelRecord> records) {
    StillHost host;
    Machine machine(host, {}, {});
    Vga vga(machine);
    EditorSession session(machine, vga);
    vga.enterGraphicsMode();
    if (!showPcxPicture(machine, vga, background.picture)) {
        return std::nullopt;
    }
    if (!background.showPixels) {
        vga.frameBuffer().fill(0);
    }
    replayLevel(session, records);
    return machine.adapter;
}

}  // namespace qx
