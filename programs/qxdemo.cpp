// qxdemo: a small program that exercises every host. It shows a coloured text screen with
// its command-line words, echoes the keys typed until ENTER, then draws a pattern in
// graphics mode that fades in, waits for a key, fades out and says goodbye in text mode.
#include <string>
#include <vector>

#include "dos/console.h"
#include "dos/keyboard.h"
#include "graphics/vga.h"
#include "hosts/program_main.h"
#include "pc/machine.h"

namespace qx {
namespace {

// Code page 437: a box-drawing bar, a smiley and an accented letter.
constexpr std::string_view kTitle = " qxdemo \xB3 keys, colours and a fade \xB3 \x01 h\x82llo ";

void writeTitle(Machine& machine) {
    setTextBackground(machine, kBlue);
    setTextColor(machine, kYellow);
    gotoXY(machine, 1, 1);
    writeText(machine, kTitle);
    setTextColor(machine, kLightRed + 16);  // blinking
    writeText(machine, "blink");
    setTextBackground(machine, kBlack);
    setTextColor(machine, kLightGray);
    writeLineEnd(machine);
}

void writeArguments(Machine& machine) {
    setTextColor(machine, kLightGreen);
    writeText(machine, "Words: ");
    writeInt(machine, static_cast<int32_t>(machine.arguments.size()));
    for (const std::string& word : machine.arguments) {
        writeText(machine, " [");
        writeText(machine, word);
        writeText(machine, "]");
    }
    writeLineEnd(machine);
}

// Echoes keys until ENTER: printable characters as they are, control characters as ^X,
// extended keys as <0,SCAN> in another colour.
void echoKeys(Machine& machine) {
    setTextColor(machine, kLightGray);
    writeText(machine, "Type keys, ENTER ends:");
    writeLineEnd(machine);
    for (;;) {
        uint8_t key = readKey(machine);
        if (key == kKeyEnter)
            break;
        if (key == 0) {
            setTextColor(machine, kLightCyan);
            writeText(machine, "<0,");
            writeInt(machine, readKey(machine));
            writeText(machine, ">");
        } else if (key < 32) {
            setTextColor(machine, kLightMagenta);
            writeChar(machine, '^');
            writeChar(machine, static_cast<uint8_t>(key + 64));
        } else {
            setTextColor(machine, kWhite);
            writeChar(machine, key);
        }
    }
    writeLineEnd(machine);
}

// Bands of the default palette's first 128 colours, framed in white, with a diagonal.
void drawPattern(Machine& machine, Vga& vga) {
    auto& pixels = vga.frameBuffer();
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            uint8_t color = static_cast<uint8_t>(x / 20 + 16 * (y / 25));
            if (x == 0 || y == 0 || x == kScreenWidth - 1 || y == kScreenHeight - 1)
                color = 15;
            if (x == y + 60)
                color = 14;
            pixels[y * kScreenWidth + x] = color;
        }
    }
    machine.adapter.touch();
}

void runDemo(Machine& machine) {
    Vga vga(machine);
    writeTitle(machine);
    writeArguments(machine);
    echoKeys(machine);

    vga.enterGraphicsMode();
    drawPattern(machine, vga);
    vga.savePalette();
    vga.blackOutPalette();
    vga.fadeIn(0);
    readKey(machine);
    vga.fadeOut(1);
    vga.enterTextMode();

    setTextColor(machine, kWhite);
    writeText(machine, "Bye.");
    writeLineEnd(machine);
}

}  // namespace
}  // namespace qx

int main(int argc, char** argv) {
    return qx::programMain("qxdemo", std::vector<std::string>(argv + 1, argv + argc), qx::runDemo);
}
