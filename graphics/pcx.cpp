#include "graphics/pcx.h"

#include <algorithm>
#include <array>
#include <vector>

#include "dos/byte_file.h"
#include "dos/console.h"
#include "dos/dos_errors.h"
#include "dos/dos_names.h"
#include "dos/program_end.h"
#include "graphics/vga.h"
#include "pc/machine.h"

namespace qx {

namespace {

// The memory free when the picture is loaded: the editor's whole heap, of which nothing is
// reserved before the picture's buffer.
constexpr uint32_t kFreeMemory = 355360;

// The most encoded bytes a full screen can need: every pixel as a run of one.
constexpr int64_t kMaxEncodedScreenSize = 2 * int64_t{kFrameBufferSize};

// Writes count pixels of colour from offset destination on. Gives false when the pixels
// do not all lie inside target; those that do are written.
bool fillPixels(std::span<uint8_t, kFrameBufferSize> target, int64_t destination, int count,
                uint8_t colour) {
    if (count == 0)
        return true;
    if (destination < 0 || destination >= kFrameBufferSize)
        return false;
    int64_t room = kFrameBufferSize - destination;
    std::fill_n(target.begin() + destination, std::min<int64_t>(count, room), colour);
    return count <= room;
}

// 0 when the file opens for reading, else the DOS error of the open.
int openError(Machine& machine, std::string_view name) {
    ByteFile file(machine);
    if (int error = file.tryOpen(name))
        return error;
    file.close();
    return 0;
}

// 8-bit intensities to the 6 bits of the colour registers, all 256 loaded at once.
void loadPalette(Machine& machine, std::span<const uint8_t, kPcxPaletteSize> paletteBytes) {
    Palette palette{};
    for (size_t color = 0; color < palette.size(); ++color) {
        palette[color] = {static_cast<uint8_t>(paletteBytes[color * 3] >> 2),
                          static_cast<uint8_t>(paletteBytes[color * 3 + 1] >> 2),
                          static_cast<uint8_t>(paletteBytes[color * 3 + 2] >> 2)};
    }
    machine.adapter.loadDacBlock(0, static_cast<int>(palette.size()), palette.data());
}

// Writes text and a line end to the console and ends the program with exit code 2, DOS's
// "file not found": the picture the program needs is not there for it.
[[noreturn]] void haltWithMessage(Machine& machine, std::string_view text) {
    writeText(machine, text);
    writeLineEnd(machine);
    machine.host.userMessage(text, true);
    halt(machine, kErrorFileNotFound);
}

// The last steps of showing a full-screen picture, its colours already in the registers:
// those colours are kept for the fade, the screen goes black, the pixels are decoded, and
// the colours fade in.
void decodeAndFadeIn(Machine& machine, Vga& vga, std::span<const uint8_t, kPcxHeaderSize> header,
                     std::span<const uint8_t> encoded) {
    vga.savePalette();
    vga.blackOutPalette();
    decodePcxScreen(header, encoded, vga.frameBuffer());
    machine.adapter.touch();
    vga.fadeIn(10);
}

// The size of the encoded pixels, kept in 16 bits: a file too short or too long gives a
// size that does not fit it.
// The encoded pixels lie between header and palette block, all of them read: a noisy
// picture needs more than 64 KiB. Reading stops at what a full screen can take, two bytes a
// pixel. A file too short to hold header and palette block gives a size that wraps in 16
// bits, and a read that comes up short.
size_t encodedSizeOf(int64_t fileSize) {
    int64_t size = fileSize - static_cast<int64_t>(kPcxHeaderSize + kPcxPaletteBlockSize);
    if (size < 0)
        size = static_cast<uint16_t>(size);
    return static_cast<size_t>(std::min(size, kMaxEncodedScreenSize));
}

}  // namespace

void drawPcxImage(uint16_t x, uint16_t y, std::span<const uint8_t> image,
                  std::span<uint8_t, kFrameBufferSize> target) {
    if (image.size() < kPcxYmaxOffset + 2 || pcxWord(image, 0) != kPcxSignature)
        return;
    // Width wraps as the 16-bit field does; of Ymax only the low byte counts.
    auto width = static_cast<uint16_t>(pcxWord(image, kPcxXmaxOffset) + 1);
    int height = image[kPcxYmaxOffset] + 1;

    int64_t destination = int64_t{y} * kScreenWidth + x;
    size_t source = kPcxHeaderSize;
    for (int line = 0; line < height; ++line) {
        uint16_t count = 0;
        do {
            if (source >= image.size())
                return;
            uint8_t byte = image[source++];
            if (byte >= kPcxRunFlag) {
                if (source >= image.size())
                    return;
                int run = byte & kPcxRunCountMask;
                uint8_t colour = image[source++];
                count = static_cast<uint16_t>(count + run);
                if (colour != kTransparentColor && !fillPixels(target, destination, run, colour))
                    return;
                destination += run;
            } else {
                if (!fillPixels(target, destination, 1, byte))
                    return;
                ++destination;
                ++count;
            }
        } while (count < width);
        // The start of the picture's next line when this one ended exactly at its width;
        // a run past the end shifts the next line right by as much.
        destination += kScreenWidth - width;
    }
}

void decodePcxScreen(std::span<const uint8_t, kPcxHeaderSize> header,
                     std::span<const uint8_t> encoded,
                     std::span<uint8_t, kFrameBufferSize> target) {
    auto lines = static_cast<uint16_t>(pcxWord(header, kPcxYmaxOffset) -
                                       pcxWord(header, kPcxYminOffset) + 1);
    uint16_t bytesPerLine = pcxWord(header, kPcxBytesPerLineOffset);
    size_t source = 0;
    int64_t destination = 0;
    for (uint32_t line = 0; line < lines; ++line) {
        uint16_t count = 0;
        while (count < bytesPerLine) {
            if (source >= encoded.size())
                return;
            uint8_t byte = encoded[source++];
            int run = 1;
            uint8_t colour = byte;
            if (byte >= kPcxRunFlag) {
                if (source >= encoded.size())
                    return;
                run = byte & kPcxRunCountMask;
                colour = encoded[source++];
            }
            if (!fillPixels(target, destination, run, colour))
                return;
            destination += run;
            count = static_cast<uint16_t>(count + run);
        }
    }
}

void loadPcxFile(Machine& machine, Vga& vga, std::string_view name) {
    if (kFreeMemory < kPictureMemoryNeeded)
        return;
    ByteFile file(machine);
    file.open(name);

    std::array<uint8_t, kPcxHeaderSize> header{};
    if (file.read(header.data(), header.size()) != header.size() ||
        header[kPcxVersionOffset] != kPcxVersion ||
        header[kPcxEncodingOffset] != kPcxRunLengthEncoding) {
        file.close();
        return;
    }

    // The palette block is the last 769 bytes. A file too short to hold one reads its
    // marker from before the start, which comes up short like any other failed read.
    int64_t fileSize = file.size();
    file.seek(fileSize - static_cast<int64_t>(kPcxPaletteBlockSize));
    uint8_t marker = 0;
    file.readExactly(&marker, 1);
    if (marker != kPcxPaletteMarker) {
        file.close();
        return;
    }
    std::array<uint8_t, kPcxPaletteSize> paletteBytes{};
    if (file.read(paletteBytes.data(), paletteBytes.size()) != paletteBytes.size()) {
        file.close();
        return;
    }

    loadPalette(machine, paletteBytes);

    std::vector<uint8_t> encoded(encodedSizeOf(fileSize));
    file.seek(kPcxHeaderSize);
    file.readExactly(encoded.data(), encoded.size());
    file.close();
    decodeAndFadeIn(machine, vga, header, encoded);
}

bool showPcxPicture(Machine& machine, Vga& vga, std::span<const uint8_t> file) {
    if (file.size() < kPcxHeaderSize + kPcxPaletteBlockSize ||
        file[kPcxVersionOffset] != kPcxVersion ||
        file[kPcxEncodingOffset] != kPcxRunLengthEncoding ||
        file[file.size() - kPcxPaletteBlockSize] != kPcxPaletteMarker) {
        return false;
    }
    // The encoded pixels that loadPcxFile would read.
    const size_t encodedSize = encodedSizeOf(static_cast<int64_t>(file.size()));
    if (kPcxHeaderSize + encodedSize > file.size()) {
        return false;
    }
    loadPalette(machine, file.last<kPcxPaletteSize>());
    decodeAndFadeIn(machine, vga, file.first<kPcxHeaderSize>(),
                    file.subspan(kPcxHeaderSize, encodedSize));
    return true;
}

PcxLoadOutcome loadPcxPicture(Machine& machine, Vga& vga, std::span<const uint8_t> file) {
    // The steps and checks of loadPcxFile, in its order.
    if (kFreeMemory < kPictureMemoryNeeded || file.size() < kPcxHeaderSize ||
        file[kPcxVersionOffset] != kPcxVersion ||
        file[kPcxEncodingOffset] != kPcxRunLengthEncoding) {
        return PcxLoadOutcome::PassedOver;
    }
    if (file.size() < kPcxPaletteBlockSize) {
        return PcxLoadOutcome::ReadError;  // the marker would be read from before the start
    }
    if (file[file.size() - kPcxPaletteBlockSize] != kPcxPaletteMarker) {
        return PcxLoadOutcome::PassedOver;
    }
    if (kPcxHeaderSize + encodedSizeOf(static_cast<int64_t>(file.size())) > file.size()) {
        return PcxLoadOutcome::ReadError;
    }
    return showPcxPicture(machine, vga, file) ? PcxLoadOutcome::Shown : PcxLoadOutcome::ReadError;
}

void showPcxFile(Machine& machine, Vga& vga, std::string_view name,
                 std::span<const uint8_t> whenMissing) {
    const int error = openError(machine, name);
    // A folder that cannot be listed, without the picture under the names tried, shows the
    // built-in one as a folder without it does.
    const bool missing =
        error == kErrorFileNotFound ||
        (error == kErrorAccessDenied && searchEntry(machine, name).folderUnreadable);
    if (missing && !whenMissing.empty() && !name.empty()) {
        showPcxPicture(machine, vga, whenMissing);
        return;
    }
    if (error != 0 || name.empty())
        haltWithMessage(machine, "Unable to find file.");
    loadPcxFile(machine, vga, name);
}

}  // namespace qx
