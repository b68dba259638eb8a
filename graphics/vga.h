#pragma once

#include <array>
#include <cstdint>

#include "pc/adapter.h"

namespace qx {

class Machine;

// The VGA display module: video modes, the retrace, the colour registers and the fades.
// It holds the one saved palette that every fade-in aims at.
class Vga {
  public:
    explicit Vga(Machine& machine);

    void enterGraphicsMode();
    void enterTextMode();

    // Returns just as the next vertical retrace begins.
    void waitVerticalRetrace();

    // One colour register through ports 0x3C7/0x3C8/0x3C9; each sets its index first.
    void readDacEntry(uint8_t index, uint8_t& red, uint8_t& green, uint8_t& blue);
    void writeDacEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);

    void savePalette();
    void blackOutPalette();
    void fadeOut(uint16_t delayMs);
    void fadeIn(uint16_t delayMs);

    const Palette& savedPalette() const { return savedPalette_; }
    std::array<uint8_t, kFrameBufferSize>& frameBuffer();
    // The machine whose adapter this module drives: code that writes the frame buffer
    // directly tells the hosts through machine().adapter.touch().
    Machine& machine() { return machine_; }

  private:
    Machine& machine_;
    Palette savedPalette_{};
};

}  // namespace qx
