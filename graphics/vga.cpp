/*
 * Switches the adapter's video modes and works its 256 colour registers through the DAC ports.
 * savePalette copies the registers into savedPalette_, the goal of fadeIn, so it has to run before
 * blackOutPalette wipes them. Both fades keep their progress in the registers themselves: each
 * step reads a colour back, moves it by one and writes it again.
 */
#include "graphics/vga.h"

#include "pc/clock.h"
#include "pc/machine.h"

namespace qx {

// Number of steps of a fade: enough to take any 6-bit component from 63 to 0.
constexpr int kFadeSteps = 64;

Vga::Vga(Machine& machine) : machine_(machine) {}

void Vga::enterGraphicsMode() {
    machine_.adapter.setMode(kGraphicsMode);
}

void Vga::enterTextMode() {
    machine_.adapter.setMode(kTextMode);
}

void Vga::waitVerticalRetrace() {
    waitForNextFrame(machine_);
}

void Vga::readDacEntry(uint8_t index, uint8_t& red, uint8_t& green, uint8_t& blue) {
    Adapter& adapter = machine_.adapter;
    adapter.writePort(kDacReadIndexPort, index);
    // The DAC hands out red, green and blue on successive reads of one port, so the number and
    // order of these reads matter.
    red = adapter.readPort(kDacDataPort);
    green = adapter.readPort(kDacDataPort);
    blue = adapter.readPort(kDacDataPort);
}

void Vga::writeDacEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
    Adapter& adapter = machine_.adapter;
    adapter.writePort(kDacWriteIndexPort, index);
    adapter.writePort(kDacDataPort, red);
    adapter.writePort(kDacDataPort, green);
    adapter.writePort(kDacDataPort, blue);
}

void Vga::savePalette() {
    for (int color = 0; color < 256; ++color) {
        DacColor& entry = savedPalette_[color];
        readDacEntry(static_cast<uint8_t>(color), entry.red, entry.green, entry.blue);
    }
}

void Vga::blackOutPalette() {
    waitVerticalRetrace();
    for (int color = 0; color < 256; ++color)
        writeDacEntry(static_cast<uint8_t>(color), 0, 0, 0);
}

void Vga::fadeOut(uint16_t delayMs) {
    for (int step = 0; step < kFadeSteps; ++step) {
        waitVerticalRetrace();
        qx::delayMs(machine_, delayMs);
        // Colour 0 is left alone: it is the border and background of the fade.
        for (int color = 1; color < 256; ++color) {
            uint8_t red, green, blue;
            readDacEntry(static_cast<uint8_t>(color), red, green, blue);
            // The test keeps an unsigned component from wrapping from 0 to 255. One that starts at
            // 20 is black after 20 steps and stays so for the other 44.
            if (red > 0)
                --red;
            if (green > 0)
                --green;
            if (blue > 0)
                --blue;
            writeDacEntry(static_cast<uint8_t>(color), red, green, blue);
        }
    }
}

void Vga::fadeIn(uint16_t delayMs) {
    for (int step = 0; step < kFadeSteps; ++step) {
        waitVerticalRetrace();
        qx::delayMs(machine_, delayMs);
        for (int color = 0; color < 256; ++color) {
            const DacColor& target = savedPalette_[color];
            uint8_t red, green, blue;
            readDacEntry(static_cast<uint8_t>(color), red, green, blue);
            // Components only climb here, so one already above its saved value would stay there.
            // From black, a saved value of 40 is reached after 40 steps.
            if (red < target.red)
                ++red;
            if (green < target.green)
                ++green;
            if (blue < target.blue)
                ++blue;
            writeDacEntry(static_cast<uint8_t>(color), red, green, blue);
        }
    }
}

std::array<uint8_t, kFrameBufferSize>& Vga::frameBuffer() {
    return machine_.adapter.frameBuffer;
}

}  // namespace qx
