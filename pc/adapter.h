#pragma once

#include <array>
#include <cstdint>

namespace qx {

// Video modes of the BIOS video service that the programs use.
inline constexpr uint8_t kTextMode = 0x03;
inline constexpr uint8_t kGraphicsMode = 0x13;

inline constexpr int kScreenWidth = 320;
inline constexpr int kScreenHeight = 200;
inline constexpr int kFrameBufferSize = kScreenWidth * kScreenHeight;
inline constexpr int kTextColumns = 80;
inline constexpr int kTextRows = 25;
inline constexpr int kTextCellCount = kTextColumns * kTextRows;

// VGA colour register ports.
inline constexpr uint16_t kDacReadIndexPort = 0x3C7;
inline constexpr uint16_t kDacWriteIndexPort = 0x3C8;
inline constexpr uint16_t kDacDataPort = 0x3C9;

// One colour register: red, green, blue, each a 6-bit intensity 0 to 63.
struct DacColor {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    friend bool operator==(const DacColor&, const DacColor&) = default;
};

using Palette = std::array<DacColor, 256>;

// One cell of the 80x25 text screen: a code page 437 character and its attribute
// (background in the high nibble, foreground in the low nibble).
struct TextCell {
    uint8_t character = ' ';
    uint8_t attribute = 0x07;
    friend bool operator==(const TextCell&, const TextCell&) = default;
};

// The VGA adapter as the programs see it: the video mode, the frame buffer of mode 0x13,
// the text cells of mode 3, the 256 colour registers behind their ports, and the text cursor.
struct Adapter {
    Adapter();

    // BIOS INT 10h function 00h: sets the mode, clears the screen and loads the mode's
    // default colour registers.
    void setMode(uint8_t newMode);

    // Port access to the colour registers (0x3C7, 0x3C8, 0x3C9). Other ports read as 0xFF
    // and ignore writes.
    void writePort(uint16_t port, uint8_t value);
    uint8_t readPort(uint16_t port);

    // BIOS INT 10h function 10h subfunction 12h: loads count registers from first on.
    void loadDacBlock(int first, int count, const DacColor* colors);

    uint8_t mode = kTextMode;
    std::array<uint8_t, kFrameBufferSize> frameBuffer{};
    std::array<TextCell, kTextCellCount> text{};
    Palette dac{};

    // Text cursor: 0-based position and the shape's start and end scan lines. A start
    // line with bit 5 set hides the cursor.
    int cursorColumn = 0;
    int cursorRow = 0;
    uint8_t cursorStart = 6;
    uint8_t cursorEnd = 7;

    // Counts every change a host may need to show; hosts compare it with the value they
    // last presented. Code that writes frameBuffer or text directly calls touch().
    void touch() { ++changeCount; }
    uint64_t changeCount = 0;

  private:
    uint8_t readIndex_ = 0;
    uint8_t readComponent_ = 0;
    uint8_t writeIndex_ = 0;
    uint8_t writeComponent_ = 0;
    std::array<uint8_t, 3> writeLatch_{};
};

}  // namespace qx
