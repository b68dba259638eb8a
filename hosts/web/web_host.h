#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/common/screen_render.h"
#include "pc/host.h"

namespace qx {

// Shows the machine on the page's canvas and takes the page's keyboard events. Waiting
// hands control back to the browser (the program's loops are suspended, not spinning):
// a wait ends at its deadline, at the next frame that shows something new, or as soon as
// the page passes on a key. Frames are counted at 70.086 Hz on the page's clock.
class WebHost : public Host {
  public:
    explicit WebHost(std::string_view programName);
    ~WebHost() override;

    uint64_t nowNs() override;
    void runUntil(Machine& machine, uint64_t deadlineNs, bool stopOnInput) override;
    void statusChanged(const ProgramStatus& status) override;
    void keyboardTested(Machine& machine) override;
    void userMessage(std::string_view cp437Line, bool isError) override;
    void programEnded(Machine& machine, int exitCode) override;

    // What the page's keyboard handler and break button pass on while the program runs.
    static void typeCharacters(const std::vector<uint8_t>& characters);
    static void requestBreak();
    // The page's pointer (web_pointer.cpp), in order with the keys around it.
    static void pointerInput(int kind, int x, int y);
    // Ctrl+F7: the guides off, or on again as they were.
    static void toggleGuides();
    // Alt+Enter: the page's screen in full screen, or back in the page.
    static void toggleFullscreen();
    // Whether Caps Lock is on, as the last key press told.
    static void capsLock(bool on);
    // Ctrl+/: the keys added beside the DOS keys shown over the picture, or hidden again.
    static void toggleHelp();

  private:
    uint64_t realNs() const;
    void presentIfDue(const Machine& machine, uint64_t frame);
    uint64_t nextFrameWanted(const Machine& machine) const;
    void present(const Machine& machine, uint64_t frame);
    void present(const Machine& machine, BlinkPhase phase);
    // The picture of display frame `frame` (the page logs it for the tests' fade timing).
    void present(const Machine& machine, BlinkPhase phase, uint64_t frame);
    void takePendingInput(Machine& machine);

    // How far the program's clock is behind the page's: what the last wait overran.
    uint64_t lagNs_ = 0;
    std::optional<uint64_t> lastFrame_;
    uint64_t presentedChange_ = 0;
    BlinkPhase presentedPhase_;
    bool presentedOnce_ = false;
    RgbImage rgb_;
    std::vector<uint8_t> rgba_;
};

}  // namespace qx
