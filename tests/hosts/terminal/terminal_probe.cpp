// terminal_probe: small programs on the terminal host for the end-to-end tests under tmux.
//   terminal_probe keys FILE   echoes keys on a text screen and appends each character's
//                              code to FILE, one a line, until "~"
//   terminal_probe fade        a coloured text screen that fades out and in, then waits
//                              for a key
//   terminal_probe graphics    a graphics screen with the editor's thin markers, then
//                              waits for a key
//   terminal_probe crash       a text screen; "s" faults, "a" aborts, "e" ends with a
//                              run-time error, "x" leaves a message and ends
#include <sys/mman.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "dos/console.h"
#include "dos/keyboard.h"
#include "dos/program_end.h"
#include "dos/run_program.h"
#include "graphics/vga.h"
#include "hosts/terminal/terminal_host.h"
#include "pc/machine.h"

namespace qx {
namespace {

void drawTitle(Machine& machine, std::string_view title) {
    setTextBackground(machine, kBlue);
    setTextColor(machine, kYellow);
    gotoXY(machine, 1, 1);
    writeText(machine, title);
    setTextBackground(machine, kBlack);
    setTextColor(machine, kLightGray);
    gotoXY(machine, 1, 3);
}

void echoKeys(Machine& machine, const std::string& path) {
    drawTitle(machine, "KEYS \xB3 \x01 h\x82llo \xB0\xB1\xB2\xDB");
    for (;;) {
        uint8_t key = readKey(machine);
        if (std::FILE* file = std::fopen(path.c_str(), "a")) {
            std::fprintf(file, "%d\n", key);
            std::fclose(file);
        }
        if (key == '~')
            return;
        writeInt(machine, key);
        writeChar(machine, ' ');
    }
}

void fade(Machine& machine) {
    Vga vga(machine);
    drawTitle(machine, "FADE");
    for (int color = 0; color < 16; ++color) {
        setTextColor(machine, static_cast<uint8_t>(color));
        setTextBackground(machine, static_cast<uint8_t>(7 - color % 8));
        writeText(machine, "\xB0\xDB colour ");
        writeInt(machine, color);
        writeLineEnd(machine);
    }
    vga.savePalette();
    vga.fadeOut(0);
    vga.fadeIn(0);
    setTextColor(machine, kWhite);
    writeText(machine, "FADED");
    readKey(machine);
}

void graphics(Machine& machine) {
    Vga vga(machine);
    vga.enterGraphicsMode();
    auto& pixels = vga.frameBuffer();
    for (int y = 10; y < 180; ++y) {
        for (int x = 15; x < 305; ++x)
            pixels[y * kScreenWidth + x] = static_cast<uint8_t>(32 + x / 10);
    }
    for (int y = 3; y <= 6; ++y)
        pixels[y * kScreenWidth + 123] = 15;  // a fine column marker
    for (int x = 5; x <= 9; ++x)
        pixels[57 * kScreenWidth + x] = 15;  // a fine row marker
    for (int y = 185; y <= 194; ++y) {
        for (int x = 53; x <= 62; ++x)
            pixels[y * kScreenWidth + x] = 4;  // a tool bar slot
    }
    machine.adapter.touch();
    readKey(machine);
    vga.enterTextMode();
}

void crash(Machine& machine) {
    drawTitle(machine, "CRASH");
    for (;;) {
        uint8_t key = readKey(machine);
        if (key == 's') {
            // A write into a read-only page: a real fault, not one a sanitizer sees first.
            void* page = mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            *static_cast<volatile int*>(page) = 1;
        } else if (key == 'a') {
            std::abort();
        } else if (key == 'e') {
            runtimeError(machine, kErrorDiskWrite);
        } else if (key == 'x') {
            machine.host.userMessage("Unable to find file.", false);
            return;
        }
    }
}

}  // namespace
}  // namespace qx

int main(int argc, char** argv) {
    using namespace qx;
    std::string mode = argc > 1 ? argv[1] : "";
    std::unique_ptr<Host> host = makeTerminalHost("terminal_probe");
    if (!host) {
        std::fprintf(stderr, "terminal_probe: not a terminal\n");
        return 254;
    }
    ProgramBody body = [&](Machine& machine) {
        if (mode == "keys" && argc > 2) {
            echoKeys(machine, argv[2]);
        } else if (mode == "fade") {
            fade(machine);
        } else if (mode == "graphics") {
            graphics(machine);
        } else if (mode == "crash") {
            crash(machine);
        }
    };
    return runOnHost(*host, {}, std::filesystem::current_path(), body);
}
