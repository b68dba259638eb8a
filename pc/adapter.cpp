/*
 * Applies mode sets and colour register traffic to the adapter state that hosts read. Reads and
 * writes through the ports keep separate indexes and component counters, so one can interrupt the
 * other without losing its place. Changes to what is shown end in touch(), while port reads leave
 * changeCount alone.
 */
#include "pc/adapter.h"

#include "pc/bios_palettes.h"

namespace qx {

Adapter::Adapter() {
    setMode(kTextMode);
}

void Adapter::setMode(uint8_t newMode) {
    mode = newMode;
    frameBuffer.fill(0);
    text.fill(TextCell{' ', 0x07});
    // Any mode other than kGraphicsMode gets the text palette.
    dac = newMode == kGraphicsMode ? defaultGraphicsPalette() : defaultTextPalette();
    cursorColumn = 0;
    cursorRow = 0;
    cursorStart = 6;
    cursorEnd = 7;
    readIndex_ = readComponent_ = writeIndex_ = writeComponent_ = 0;
    touch();
}

void Adapter::writePort(uint16_t port, uint8_t value) {
    switch (port) {
        case kDacReadIndexPort:
            readIndex_ = value;
            readComponent_ = 0;
            break;
        case kDacWriteIndexPort:
            writeIndex_ = value;
            // Selecting an index drops a half-written colour: after two data bytes, the next one
            // is red again.
            writeComponent_ = 0;
            break;
        case kDacDataPort:
            // The DAC takes 6 bits per component and commits an entry after its blue.
            writeLatch_[writeComponent_++] = value & 0x3F;
            if (writeComponent_ == 3) {
                dac[writeIndex_] = {writeLatch_[0], writeLatch_[1], writeLatch_[2]};
                // The 8-bit index wraps from 255 to 0, so one index write can serve a whole
                // palette.
                ++writeIndex_;
                writeComponent_ = 0;
                touch();
            }
            break;
        default:
            break;
    }
}

uint8_t Adapter::readPort(uint16_t port) {
    if (port != kDacDataPort)
        return 0xFF;
    const DacColor& entry = dac[readIndex_];
    uint8_t value = readComponent_ == 0   ? entry.red
                    : readComponent_ == 1 ? entry.green
                                          : entry.blue;
    if (++readComponent_ == 3) {
        readComponent_ = 0;
        ++readIndex_;
    }
    return value;
}

void Adapter::loadDacBlock(int first, int count, const DacColor* colors) {
    // Entries past register 255 are dropped: first 250 with count 10 loads six. A negative first
    // is not caught, so callers must not pass one.
    for (int i = 0; i < count && first + i < 256; ++i) {
        const DacColor& c = colors[i];
        dac[first + i] = {static_cast<uint8_t>(c.red & 0x3F), static_cast<uint8_t>(c.green & 0x3F),
                          static_cast<uint8_t>(c.blue & 0x3F)};
    }
    touch();
}

}  // namespace qx
