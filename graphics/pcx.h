#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "graphics/pcx_format.h"
#include "pc/adapter.h"

namespace qx {

class Machine;
class Vga;

// The transparent colour of drawPcxImage.
inline constexpr uint8_t kTransparentColor = 255;

// The free memory the full-screen loader asks for before it reserves its buffer.
inline constexpr uint32_t kPictureMemoryNeeded = 65000;

// Draws a 256-colour PCX picture held in memory with its top-left pixel at (x, y) of the
// 320-pixel-wide target. Colour 255 leaves the target unchanged; the picture's palette is
// not used. A picture whose first word is not 0x050A draws nothing. Runs that pass the end
// of a line go on to the right of it. Nothing is read outside image and nothing written
// outside target, whatever the image holds: drawing stops where either would happen.
void drawPcxImage(uint16_t x, uint16_t y, std::span<const uint8_t> image,
                  std::span<uint8_t, kFrameBufferSize> target);

// Decodes the encoded pixels of a full-screen picture into target from offset 0 on, one
// pixel after the other, without a transparent colour: Ymax - Ymin + 1 lines of "bytes per
// line" pixels, as the header gives them. Stops cleanly at the end of encoded or of target.
void decodePcxScreen(std::span<const uint8_t, kPcxHeaderSize> header,
                     std::span<const uint8_t> encoded, std::span<uint8_t, kFrameBufferSize> target);

// Loads a full-screen picture file: its palette into the colour registers, its pixels into
// the frame buffer while the screen is black, then fades it in. Returns silently, leaving
// screen and colours as they were, when the file is not a picture it can show; a read that
// fails once the header has been accepted ends the program with the run-time error.
void loadPcxFile(Machine& machine, Vga& vga, std::string_view name);

// Shows a full-screen picture held in memory as a complete PCX file exactly as loadPcxFile
// shows that file: its palette, its pixels while the screen is black, then the fade-in.
// Gives false, leaving screen and colours as they were, when the file is not a picture
// that loadPcxFile would show whole.
bool showPcxPicture(Machine& machine, Vga& vga, std::span<const uint8_t> file);

// What loadPcxFile does with a file of some bytes: shows it, passes over it (screen and
// colours left as they were: a picture of another PCX version, a file without the palette
// block's marker), or ends the program with a read error (a file too short for what its
// header promises).
enum class PcxLoadOutcome { Shown, PassedOver, ReadError };

// Does with a picture held in memory what loadPcxFile does with a file of those bytes, and
// tells which; on a read error nothing is changed.
PcxLoadOutcome loadPcxPicture(Machine& machine, Vga& vga, std::span<const uint8_t> file);

// Shows a full-screen picture file, found whatever the case of its name. When the folder
// has no file of that name and whenMissing holds a picture, that picture is shown instead;
// otherwise, and when the file is there but cannot be opened, the program ends with
// "Unable to find file." and exit code 2.
void showPcxFile(Machine& machine, Vga& vga, std::string_view name,
                 std::span<const uint8_t> whenMissing = {});

}  // namespace qx
