// showPcxFile and loadPcxFile: the full-screen background loader.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "dos/program_end.h"
#include "graphics/pcx.h"
#include "graphics/pictures.h"
#include "graphics/vga.h"
#include "pc/bios_palettes.h"
#include "pc/clock.h"
#include "pc/machine.h"
#include "tests/graphics/pcx_test_support.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_host.h"

namespace qx {
namespace {

using test::encodeLines;
using test::makePcx;
using test::PcxFields;
using test::Screen;
using test::screenOf;

std::array<uint8_t, kPcxPaletteSize> paletteBytes() {
    std::array<uint8_t, kPcxPaletteSize> bytes{};
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    return bytes;
}

// The colour registers that paletteBytes gives: a quarter of each byte.
Palette registersOf(const std::array<uint8_t, kPcxPaletteSize>& bytes) {
    Palette palette{};
    for (size_t c = 0; c < 256; ++c) {
        palette[c] = {static_cast<uint8_t>(bytes[c * 3] >> 2),
                      static_cast<uint8_t>(bytes[c * 3 + 1] >> 2),
                      static_cast<uint8_t>(bytes[c * 3 + 2] >> 2)};
    }
    return palette;
}

std::vector<uint8_t> screenPixels() {
    std::vector<uint8_t> pixels(kFrameBufferSize);
    for (int i = 0; i < kFrameBufferSize; ++i)
        pixels[i] = static_cast<uint8_t>((i % 320) / 5 + (i / 320) / 4 * 3);
    return pixels;
}

PcxFields screenFields() {
    PcxFields fields;
    fields.xmax = 319;
    fields.ymax = 199;
    fields.bytesPerLine = 320;
    return fields;
}

class PcxLoader : public ::testing::Test {
  protected:
    PcxLoader() { vga.enterGraphicsMode(); }

    void write(const std::string& name, const std::vector<uint8_t>& bytes) {
        test::writeFileBytes(folder.path() / name, bytes);
    }

    // Runs the loader and gives the exit code when it ended the program.
    std::optional<int> show(const std::string& name, std::span<const uint8_t> whenMissing = {}) {
        try {
            showPcxFile(machine, vga, name, whenMissing);
        } catch (const ProgramHalt& halt) {
            return halt.exitCode;
        }
        return std::nullopt;
    }

    void expectUntouched() {
        EXPECT_EQ(machine.adapter.frameBuffer, screenOf(0));
        EXPECT_EQ(machine.adapter.dac, defaultGraphicsPalette());
    }

    test::TempFolder folder{"qx-pcx-"};
    test::TestHost host;
    Machine machine{host, {}, folder.path()};
    Vga vga{machine};
};

TEST_F(PcxLoader, ShowsAFullScreenPictureAndFadesItIn) {
    std::vector<uint8_t> pixels = screenPixels();
    write("edback.pcx", makePcx(screenFields(), encodeLines(pixels, 320), paletteBytes()));
    uint64_t start = host.now;
    EXPECT_EQ(show("edback.pcx"), std::nullopt);
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), machine.adapter.frameBuffer.begin()));
    EXPECT_EQ(vga.savedPalette(), registersOf(paletteBytes()));
    EXPECT_EQ(machine.adapter.dac, registersOf(paletteBytes()));
    // One blackout retrace, then 64 fade steps of a retrace and 10 ms each.
    EXPECT_GE(host.now - start, 64 * 10'000'000ull);
}

TEST_F(PcxLoader, FindsTheFileWhateverTheCaseOfItsName) {
    write("EDBACK.PCX", makePcx(screenFields(), encodeLines(screenPixels(), 320), paletteBytes()));
    EXPECT_EQ(show("edback.pcx"), std::nullopt);
    EXPECT_EQ(machine.adapter.dac, registersOf(paletteBytes()));
}

TEST_F(PcxLoader, MissingFileEndsTheProgramWithAMessage) {
    for (const char* name : {"edback.pcx", ""}) {
        host.messages.clear();
        EXPECT_EQ(show(name), kErrorFileNotFound) << "name \"" << name << "\"";
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0], "E:Unable to find file.");
        EXPECT_EQ(machine.adapter.mode, kGraphicsMode);
    }
}

TEST_F(PcxLoader, AFolderIsNoPictureFile) {
    std::filesystem::create_directory(folder.path() / "edback.pcx");
    EXPECT_EQ(show("edback.pcx"), kErrorFileNotFound);
}

// The picture shown in place of a missing file: its own pixels and colours.
std::vector<uint8_t> builtInPicture() {
    std::vector<uint8_t> pixels(kFrameBufferSize);
    for (int i = 0; i < kFrameBufferSize; ++i)
        pixels[i] = static_cast<uint8_t>(100 + i % 7);
    std::array<uint8_t, kPcxPaletteSize> palette{};
    for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = static_cast<uint8_t>(255 - i);
    return makePcx(screenFields(), encodeLines(pixels, 320), palette);
}

TEST_F(PcxLoader, AMissingFileGivesWayToTheBuiltInPictureWithTheSameFadeIn) {
    const std::vector<uint8_t> file = builtInPicture();
    const uint64_t start = host.now;
    EXPECT_EQ(show("edback.pcx", file), std::nullopt);
    EXPECT_TRUE(host.messages.empty());
    // The same screen and colours as the picture shown from a file.
    write("other.pcx", file);
    Machine fromFile{host, {}, folder.path()};
    Vga fromFileVga{fromFile};
    fromFileVga.enterGraphicsMode();
    showPcxFile(fromFile, fromFileVga, "other.pcx");
    EXPECT_EQ(machine.adapter.frameBuffer, fromFile.adapter.frameBuffer);
    EXPECT_EQ(machine.adapter.dac, fromFile.adapter.dac);
    EXPECT_EQ(vga.savedPalette(), fromFileVga.savedPalette());
    EXPECT_EQ(machine.adapter.frameBuffer[6], 106);
    EXPECT_GE(host.now - start, 64 * 10'000'000ull);
}

TEST_F(PcxLoader, TheFoldersOwnPictureComesFirstWhateverItsCase) {
    for (const char* name : {"edback.pcx", "EDBACK.PCX", "EdBack.Pcx"}) {
        SCOPED_TRACE(name);
        write(name, makePcx(screenFields(), encodeLines(screenPixels(), 320), paletteBytes()));
        EXPECT_EQ(show("edback.pcx", builtInPicture()), std::nullopt);
        EXPECT_EQ(machine.adapter.dac, registersOf(paletteBytes()));
        std::filesystem::remove(folder.path() / name);
    }
}

TEST_F(PcxLoader, AFileThatIsThereButCannotBeOpenedIsStillUnableToFind) {
    std::filesystem::create_directory(folder.path() / "EDBACK.PCX");
    EXPECT_EQ(show("edback.pcx", builtInPicture()), kErrorFileNotFound);
    // The person running the program also learns why.
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(host.messages[0], "E:Unable to find file.");
    EXPECT_EQ(host.messages[1], "E:edback.pcx: is a folder");
    EXPECT_EQ(machine.adapter.dac, defaultGraphicsPalette());
}

// What is no ordinary file is no picture file: a pipe (which would wait for a writer), a
// device (which may never end). Like a folder, it is there but cannot be opened, so the
// built-in picture does not stand in for it.
TEST_F(PcxLoader, WhatIsNoOrdinaryFileIsUnableToFind) {
    const std::function<void(const std::filesystem::path&)> makers[] = {
        [](const auto& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },
        [](const auto& path) { std::filesystem::create_symlink("/dev/zero", path); },
        [](const auto& path) { std::filesystem::create_symlink("/dev/null", path); },
    };
    for (const auto& make : makers) {
        const std::filesystem::path path = folder.path() / "edback.pcx";
        std::filesystem::remove(path);
        make(path);
        host.messages.clear();
        alarm(20);  // a read that waits or never ends fails here
        EXPECT_EQ(show("edback.pcx", builtInPicture()), kErrorFileNotFound);
        alarm(0);
        ASSERT_EQ(host.messages.size(), 2u);
        EXPECT_EQ(host.messages[0], "E:Unable to find file.");
        EXPECT_EQ(host.messages[1],
                  "E:edback.pcx: not an ordinary file (a FIFO, socket or device)");
        EXPECT_EQ(machine.adapter.dac, defaultGraphicsPalette());
    }
}

struct RefusedCase {
    const char* name;
    std::vector<uint8_t> file;
};

class PcxLoaderRefuses : public PcxLoader, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(PcxLoaderRefuses, LeavesScreenAndColoursAsTheyWere) {
    write("edback.pcx", GetParam().file);
    EXPECT_EQ(show("edback.pcx"), std::nullopt);
    expectUntouched();
}

std::vector<uint8_t> validScreenFile() {
    return makePcx(screenFields(), encodeLines(screenPixels(), 320), paletteBytes());
}

std::vector<uint8_t> firstBytes(std::vector<uint8_t> file, size_t count) {
    file.resize(count);
    return file;
}

std::vector<uint8_t> changed(std::vector<uint8_t> file, size_t offset, uint8_t value) {
    file[offset] = value;
    return file;
}

INSTANTIATE_TEST_SUITE_P(
    SilentFailures, PcxLoaderRefuses,
    ::testing::Values(RefusedCase{"Version3", changed(validScreenFile(), kPcxVersionOffset, 3)},
                      RefusedCase{"NotRunLengthEncoded",
                                  changed(validScreenFile(), kPcxEncodingOffset, 0)},
                      RefusedCase{"HeaderShorterThan128Bytes", firstBytes(validScreenFile(), 100)},
                      RefusedCase{"EmptyFile", {}},
                      RefusedCase{"NoPaletteMarker",
                                  changed(validScreenFile(),
                                          validScreenFile().size() - kPcxPaletteBlockSize, 11)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PcxLoader, ManufacturerAndDepthAreNotChecked) {
    std::vector<uint8_t> file = changed(validScreenFile(), kPcxManufacturerOffset, 0);
    file[kPcxBitsPerPixelOffset] = 1;
    write("edback.pcx", file);
    EXPECT_EQ(show("edback.pcx"), std::nullopt);
    EXPECT_EQ(machine.adapter.dac, registersOf(paletteBytes()));
}

TEST_F(PcxLoader, PictureWithoutPixelsSetsOnlyTheColours) {
    write("edback.pcx", makePcx(screenFields(), {}, paletteBytes()));
    EXPECT_EQ(show("edback.pcx"), std::nullopt);
    EXPECT_EQ(machine.adapter.frameBuffer, screenOf(0));
    EXPECT_EQ(machine.adapter.dac, registersOf(paletteBytes()));
}

// Files too short for the header and palette block they claim: the size of the encoded
// pixels wraps in 16 bits and the required read comes up short, a run-time error 100.
TEST_F(PcxLoader, FileTooShortForItsPaletteIsAReadError) {
    std::vector<uint8_t> file = makePcx(screenFields(), {}, std::nullopt);
    file.resize(300);
    write("edback.pcx", file);
    EXPECT_EQ(show("edback.pcx"), kErrorDiskRead);
    EXPECT_EQ(host.messages.back(), "E:" + runtimeErrorText(kErrorDiskRead) + ": edback.pcx");
}

TEST_F(PcxLoader, PaletteOverlappingTheHeaderIsAReadErrorAfterTheColours) {
    // 800 bytes: the palette block starts at 31, inside the header. The colours load, then
    // the encoded pixels (65,439 bytes by the 16-bit size) cannot all be read.
    std::vector<uint8_t> file = makePcx(screenFields(), {}, std::nullopt);
    file.resize(800);
    file[800 - kPcxPaletteBlockSize] = kPcxPaletteMarker;
    write("edback.pcx", file);
    EXPECT_EQ(show("edback.pcx"), kErrorDiskRead);
    EXPECT_NE(machine.adapter.dac, defaultGraphicsPalette());
}

// A noisy picture needs more than 64 KiB of encoded pixels; all of them are read, as other
// readers read them, and the whole screen shows.
TEST_F(PcxLoader, EncodedPixelsBeyond64KiBAreReadInFull) {
    // Every pixel as a run of one: 128,000 encoded bytes.
    std::vector<uint8_t> pixels = screenPixels();
    std::vector<uint8_t> encoded;
    for (uint8_t pixel : pixels)
        encoded.insert(encoded.end(), {0xC1, pixel});
    write("edback.pcx", makePcx(screenFields(), encoded, paletteBytes()));
    EXPECT_EQ(show("edback.pcx"), std::nullopt);
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), machine.adapter.frameBuffer.begin()));
}

TEST_F(PcxLoader, EncodedPixelsPastWhatFillsTheScreenAreNotRead) {
    // 200 lines of runs of no pixels would never fill the screen: the loader reads what a
    // full screen can take (two bytes a pixel) and no more, so a huge file costs no memory.
    std::vector<uint8_t> encoded(3 * kFrameBufferSize, 0xC0);
    write("edback.pcx", makePcx(screenFields(), encoded, paletteBytes()));
    EXPECT_EQ(show("edback.pcx"), std::nullopt);
    EXPECT_EQ(machine.adapter.frameBuffer, screenOf(0));
    EXPECT_EQ(machine.adapter.dac, registersOf(paletteBytes()));
}

TEST_F(PcxLoader, PictureLargerThanTheScreenStopsAtItsEnd) {
    PcxFields fields = screenFields();
    fields.ymax = 299;
    std::vector<uint8_t> pixels(320 * 300, 9);
    write("edback.pcx", makePcx(fields, encodeLines(pixels, 320), paletteBytes()));
    EXPECT_EQ(show("edback.pcx"), std::nullopt);
    EXPECT_EQ(machine.adapter.frameBuffer, screenOf(9));
}

// showPcxPicture on the same bytes shows what the file loader shows, or, where the file loader
// would fail or show nothing, nothing at all.
TEST_F(PcxLoader, APictureInMemoryShowsAsTheSameFileDoes) {
    std::vector<uint8_t> everyPixelARun;
    for (uint8_t pixel : screenPixels())
        everyPixelARun.insert(everyPixelARun.end(), {0xC1, pixel});
    PcxFields tall = screenFields();
    tall.ymax = 299;
    PcxFields version = screenFields();
    version.version = 3;
    std::vector<uint8_t> overlapping = makePcx(screenFields(), {}, std::nullopt);
    overlapping.resize(800);
    overlapping[800 - kPcxPaletteBlockSize] = kPcxPaletteMarker;
    std::vector<uint8_t> noMarker =
        makePcx(screenFields(), encodeLines(screenPixels(), 320), paletteBytes());
    noMarker[noMarker.size() - kPcxPaletteBlockSize] = 0;
    const std::span<const uint8_t> builtIn = builtInBackground();

    const std::vector<std::pair<std::string, std::vector<uint8_t>>> files = {
        {"screen", makePcx(screenFields(), encodeLines(screenPixels(), 320), paletteBytes())},
        {"built-in background", std::vector<uint8_t>(builtIn.begin(), builtIn.end())},
        {"pixels beyond 64 KiB", makePcx(screenFields(), everyPixelARun, paletteBytes())},
        {"taller than the screen",
         makePcx(tall, encodeLines(std::vector<uint8_t>(320 * 300, 9), 320), paletteBytes())},
        {"no pixels", makePcx(screenFields(), {}, paletteBytes())},
        {"version 3", makePcx(version, encodeLines(screenPixels(), 320), paletteBytes())},
        {"no palette marker", noMarker},
        {"too short", std::vector<uint8_t>(300, 10)},
        {"palette overlapping the header", overlapping},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        write("edback.pcx", bytes);
        test::TestHost fileHost;
        Machine fromFile{fileHost, {}, folder.path()};
        Vga fileVga{fromFile};
        fileVga.enterGraphicsMode();
        bool fileShown = true;
        try {
            loadPcxFile(fromFile, fileVga, "edback.pcx");
        } catch (const ProgramHalt&) {
            fileShown = false;
        }
        fileShown = fileShown && fromFile.adapter.dac != defaultGraphicsPalette();

        test::TestHost memoryHost;
        Machine fromMemory{memoryHost, {}, folder.path()};
        Vga memoryVga{fromMemory};
        memoryVga.enterGraphicsMode();
        EXPECT_EQ(showPcxPicture(fromMemory, memoryVga, bytes), fileShown);
        if (fileShown) {
            EXPECT_EQ(fromMemory.adapter.frameBuffer, fromFile.adapter.frameBuffer);
            EXPECT_EQ(fromMemory.adapter.dac, fromFile.adapter.dac);
            EXPECT_EQ(memoryVga.savedPalette(), fileVga.savedPalette());
        } else {
            EXPECT_EQ(fromMemory.adapter.frameBuffer, screenOf(0));
            EXPECT_EQ(fromMemory.adapter.dac, defaultGraphicsPalette());
        }
    }
}

TEST(BuiltInBackground, IsTheEdbackPcxTheBuildMakes) {
    const std::vector<uint8_t> built =
        test::readFileBytes(std::filesystem::path(QX_ASSETS_DIR) / "edback.pcx");
    const std::span<const uint8_t> builtIn = builtInBackground();
    EXPECT_EQ(std::vector<uint8_t>(builtIn.begin(), builtIn.end()), built);
}

}  // namespace
}  // namespace qx
