#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/adapter.h"

namespace qx {

class Machine;
class Vga;

// The transparent colour of drawPcxImage.
inline constexpr uint8_t kTransparentColor = 255;

// Draws a 256-colour PCX picture held in memory with its top-left pixel at (x, y) of the
// 320-pixel-wide target. Colour 255 leaves the target unchanged; the picture's palette is
// not used. Nothing is read outside image and nothing written outside target, whatever the
// image holds.
void drawPcxImage(uint16_t x, uint16_t y, std::span<const uint8_t> image,
                  std::span<uint8_t, kFrameBufferSize> target);

// True when the file opens for reading and the name is not empty.
bool fileExists(Machine& machine, std::string_view name);

// Loads a full-screen picture file: its palette into the colour registers, its pixels into
// the frame buffer while the screen is black, then fades it in. Returns silently when the
// file is not a picture it can show.
void loadPcxFile(Machine& machine, Vga& vga, std::string_view name);

// Writes text and a line end to the console and ends the program with exit code 0.
[[noreturn]] void haltWithMessage(Machine& machine, std::string_view text);

// Shows a full-screen picture file, or ends the program with "Unable to find file.".
void showPcxFile(Machine& machine, Vga& vga, std::string_view name);

}  // namespace qx
