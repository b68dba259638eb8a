// scaling_pattern: a graphics screen for the scaling tests. Pixel (x, y) has red by x % 3
// and green by y % 3 (6-bit 0, 32 or 63) and blue 20, so that every column and row of
// the screen differs from its neighbours, and a window's picture tells, colour by colour,
// which source column and row each of its pixels shows and whether it is a blend. It
// waits for Q and ends.
#include <array>
#include <string>
#include <vector>

#include "dos/keyboard.h"
#include "graphics/vga.h"
#include "hosts/program_main.h"
#include "pc/machine.h"

namespace qx {
namespace {

constexpr std::array<uint8_t, 3> kLevels{0, 32, 63};
constexpr uint8_t kBlue = 20;

void runPattern(Machine& machine) {
    Vga vga(machine);
    vga.enterGraphicsMode();
    for (int red = 0; red < 3; ++red) {
        for (int green = 0; green < 3; ++green) {
            vga.writeDacEntry(static_cast<uint8_t>(1 + red + 3 * green), kLevels[red],
                              kLevels[green], kBlue);
        }
    }
    auto& pixels = vga.frameBuffer();
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x)
            pixels[y * kScreenWidth + x] = static_cast<uint8_t>(1 + x % 3 + 3 * (y % 3));
    }
    machine.adapter.touch();
    while (readKey(machine) != 'q') {
    }
}

}  // namespace
}  // namespace qx

int main(int argc, char** argv) {
    return qx::programMain("scaling_pattern", std::vector<std::string>(argv + 1, argv + argc),
                           qx::runPattern);
}
