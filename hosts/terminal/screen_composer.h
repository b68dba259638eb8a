#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "hosts/terminal/half_block_scaling.h"
#include "hosts/terminal/terminal_colors.h"
#include "hosts/terminal/terminal_frame.h"
#include "pc/adapter.h"

namespace qx {

// The smallest terminal that shows the picture of mode 0x13 scaled down.
inline constexpr int kMinGraphicsColumns = 40;
inline constexpr int kMinGraphicsRows = 13;

// Lays the adapter's screen out on a terminal of a given size: the text screen centred,
// cell for cell; the graphics screen in half blocks (two pixels a cell), centred, scaled
// down with a one-line hint when the terminal has fewer than 320x100 cells; a notice
// instead of the screen when the terminal is too small for it. Colours go through the
// colour registers, text colours through the attribute palette.
class ScreenComposer {
  public:
    explicit ScreenComposer(ColorDepth depth) : depth_(depth) {}

    void compose(const Adapter& adapter, int columns, int rows, TerminalFrame& frame);

  private:
    void updateColors(const Adapter& adapter);
    void composeText(const Adapter& adapter, TerminalFrame& frame);
    void composeGraphics(const Adapter& adapter, TerminalFrame& frame);
    uint8_t pixel(const Adapter& adapter, int x, int y) const;

    ColorDepth depth_;
    bool colorsKnown_ = false;
    Palette colorsOf_{};
    std::array<TerminalColor, 256> registerColors_{};
    std::array<int, 256> registerBrightness_{};
    HalfBlockScaling scaling_;
    int scaledColumns_ = -1;
    int scaledRows_ = -1;
};

}  // namespace qx
