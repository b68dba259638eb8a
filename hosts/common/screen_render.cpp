/*
 * Turns the adapter's display state into a picture, in graphics or text mode. The drawing code is
 * written once as templates over a sink, which decides how a pixel is stored, so the 3-byte and
 * packed outputs cannot drift apart. Text drawing paints whole cells first and the cursor over
 * them afterwards. Colours are looked up at drawing time, so a changed colour register shows in
 * the next picture even when the cells or pixels did not change.
 */
#include "hosts/common/screen_render.h"

#include <algorithm>

#include "pc/bios_palettes.h"
#include "pc/vga_font.h"

namespace qx {
namespace {

constexpr uint8_t kBlinkBit = 0x80;
constexpr uint8_t kCursorOffBit = 0x20;
constexpr int kLastCellLine = kCellHeight - 1;

// Where renderScreen and renderScreenArgb put the pixels: 3 bytes each, or packed.
struct RgbSink {
    // Borrowed from the caller. begin must run before put, since put takes the row length from
    // out.width and writes into the storage begin has sized.
    RgbImage& out;
    void begin(int width, int height) {
        out.width = width;
        out.height = height;
        out.pixels.resize(static_cast<size_t>(width) * height * 3);
    }
    void put(int x, int y, Rgb color) {
        // Widened before multiplying. In a 320-pixel row, x = 2 and y = 1 give (320 + 2) * 3 =
        // byte 966.
        size_t offset = (static_cast<size_t>(y) * out.width + x) * 3;
        out.pixels[offset] = color.r;
        out.pixels[offset + 1] = color.g;
        out.pixels[offset + 2] = color.b;
    }
};

struct ArgbSink {
    uint32_t* pixels;
    // Counted in pixels, not bytes. begin allocates nothing, so the caller's buffer must already
    // hold every row.
    int pitch;
    void begin(int, int) {}
    void put(int x, int y, Rgb color) {
        pixels[static_cast<size_t>(y) * pitch + x] = packArgb(color);
    }
};

// The colours a text cell shows in the given blink phase. Bit 7 of the attribute is blink
// (as the VGA is set up after a mode set): the background takes bits 4 to 6 only, and a
// blinking cell shows its foreground only while phase.textOn.
struct CellColors {
    Rgb foreground;
    Rgb background;
};

CellColors cellColors(const Adapter& adapter, TextCell cell, BlinkPhase phase) {
    // Attribute 0x9E gives background 1 and foreground 14. Its bit 7 is set, so while textOn is
    // false the foreground takes the background's colour and the character vanishes.
    Rgb background = textColor(adapter, (cell.attribute >> 4) & 0x07);
    bool hidden = (cell.attribute & kBlinkBit) && !phase.textOn;
    Rgb foreground = hidden ? background : textColor(adapter, cell.attribute & 0x0F);
    return CellColors{foreground, background};
}

template <typename Sink>
void renderGraphics(const Adapter& adapter, Sink& out) {
    out.begin(kScreenWidth, kScreenHeight);
    // Resolved once per picture, instead of once for each of the 64,000 pixels.
    std::array<Rgb, 256> colors;
    for (int i = 0; i < 256; ++i)
        colors[i] = registerColor(adapter, static_cast<uint8_t>(i));
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            out.put(x, y, colors[adapter.frameBuffer[y * kScreenWidth + x]]);
        }
    }
}

template <typename Sink>
void renderText(const Adapter& adapter, BlinkPhase phase, Sink& out) {
    out.begin(kTextPixelWidth, kTextPixelHeight);
    for (int row = 0; row < kTextRows; ++row) {
        for (int column = 0; column < kTextColumns; ++column) {
            TextCell cell = adapter.text[row * kTextColumns + column];
            CellColors colors = cellColors(adapter, cell, phase);
            for (int line = 0; line < kCellHeight; ++line) {
                uint16_t bits = cellGlyphRow(cell.character, line);
                int y = row * kCellHeight + line;
                for (int dx = 0; dx < kCellWidth; ++dx) {
                    // Bit 8 is the leftmost pixel: dx 0 shifts by 8, dx 8 by 0.
                    bool lit = (bits >> (kCellWidth - 1 - dx)) & 1;
                    out.put(column * kCellWidth + dx, y,
                            lit ? colors.foreground : colors.background);
                }
            }
        }
    }

    CursorLines cursor = cursorLines(adapter.cursorStart, adapter.cursorEnd);
    bool onScreen = adapter.cursorColumn >= 0 && adapter.cursorColumn < kTextColumns &&
                    adapter.cursorRow >= 0 && adapter.cursorRow < kTextRows;
    // The position check also guards the index into adapter.text below.
    if (!phase.cursorOn || !cursor.visible || !onScreen)
        return;
    TextCell cell = adapter.text[adapter.cursorRow * kTextColumns + adapter.cursorColumn];
    // Taken from the attribute directly, not through cellColors, so the cursor stays visible on a
    // cell whose blinking text is hidden.
    Rgb color = textColor(adapter, cell.attribute & 0x0F);
    for (int line = cursor.first; line <= cursor.last; ++line) {
        for (int dx = 0; dx < kCellWidth; ++dx) {
            out.put(adapter.cursorColumn * kCellWidth + dx, adapter.cursorRow * kCellHeight + line,
                    color);
        }
    }
}

}  // namespace

Rgb registerColor(const Adapter& adapter, uint8_t registerIndex) {
    const DacColor& c = adapter.dac[registerIndex];
    return Rgb{dacTo8Bit(c.red & 0x3F), dacTo8Bit(c.green & 0x3F), dacTo8Bit(c.blue & 0x3F)};
}

Rgb textColor(const Adapter& adapter, uint8_t attributeColor) {
    return registerColor(adapter, kAttributePalette[attributeColor & 0x0F]);
}

uint16_t cellGlyphRow(uint8_t code, int row) {
    // The mask keeps the eight glyph pixels in bits 8 to 1 and clears bit 0, the ninth column.
    uint16_t bits = textGlyphRow(code, row) & 0x1FE;
    if (code >= 0xC0 && code <= 0xDF)
        bits |= (bits >> 1) & 1;
    return bits;
}

CursorLines cursorLines(uint8_t cursorStart, uint8_t cursorEnd) {
    if (cursorStart & kCursorOffBit)
        return {};
    int first = cursorStart & 0x1F;
    int last = cursorEnd & 0x1F;
    // A shape within lines 0 to 7 was meant for 8-line cells; the VGA BIOS scales it to the
    // 16-line cell: an underline stays at the bottom, a tall shape becomes a half or full
    // block, a shape in the top four lines stays as it is.
    if (!(cursorStart & 0xC0) && !(cursorEnd & 0xE0) && last < 8) {
        // An end above the start wraps to the bottom: 7 to 3 becomes 3 to 15. With an end of 0
        // nothing changes, and the final check finds the shape empty.
        if (last < first) {
            if (last != 0) {
                first = last;
                last = kLastCellLine;
            }
        } else if (last > 3) {
            // 0 to 7 becomes the full block 0 to 15, and 4 to 7 the lower half, 8 to 15.
            if (first + 2 < last) {
                if (first > 2)
                    first = (kLastCellLine + 1) / 2;
                last = kLastCellLine;
            } else {
                first = first - last + kLastCellLine - 1;
                last = kLastCellLine - 1;
            }
        }
    }
    // The five-bit end can reach 31, past the cell; a shape of 13 to 31 shows on 13 to 15.
    last = std::min(last, kLastCellLine);
    if (first > last)
        return {};
    return CursorLines{true, first, last};
}

template <typename Sink>
void renderWith(const Adapter& adapter, BlinkPhase phase, Sink& sink) {
    // A mode other than kGraphicsMode is drawn as text. The blink phase has no effect on graphics.
    if (adapter.mode == kGraphicsMode) {
        renderGraphics(adapter, sink);
    } else {
        renderText(adapter, phase, sink);
    }
}

void renderScreen(const Adapter& adapter, BlinkPhase phase, RgbImage& out) {
    RgbSink sink{out};
    renderWith(adapter, phase, sink);
}

// The buffer needs as many rows as screenSize reports, and pitch must be at least its width.
void renderScreenArgb(const Adapter& adapter, BlinkPhase phase, uint32_t* pixels, int pitch) {
    ArgbSink sink{pixels, pitch};
    renderWith(adapter, phase, sink);
}

// Must agree with the sizes renderGraphics and renderText pass to begin.
ScreenSize screenSize(const Adapter& adapter) {
    if (adapter.mode == kGraphicsMode)
        return {kScreenWidth, kScreenHeight};
    return {kTextPixelWidth, kTextPixelHeight};
}

}  // namespace qx
