// Our decoders against other PCX readers: pictures that ImageMagick writes must show as
// ImageMagick reads them, and edback.pcx must show in ImageMagick and SDL2_image as in the
// editor.
#include <SDL_image.h>
#include <gtest/gtest.h>

#include "graphics/pcx.h"
#include "graphics/pictures.h"
#include "graphics/vga.h"
#include "pc/machine.h"
#include "tests/graphics/pcx_test_support.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_host.h"

namespace qx {
namespace {

namespace fs = std::filesystem;
using test::Screen;

// Compares this program's decoders with ImageMagick and SDL2_image by colour, not by colour
// number. For ImageMagick, rgbOf looks up a decoded screen area in the palette at the file's end,
// and imageMagickRgb has convert write the same file as raw bytes; the two vectors must match. The
// pictures come from both sides: some are generated as PPM and turned into PCX by ImageMagick,
// others are edback.pcx and the built-in pictures. The ImageMagick tests need the convert tool.
std::vector<uint8_t> rgbOf(std::span<const uint8_t> file, const Screen& screen, int x0, int y0,
                           int width, int height) {
    // The last 768 bytes, three for each of 256 colours. They are used at their full eight bits,
    // so the file must end with its palette.
    std::span<const uint8_t> palette = file.last(kPcxPaletteSize);
    std::vector<uint8_t> rgb;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t index = screen[(y0 + y) * kScreenWidth + x0 + x];
            rgb.insert(rgb.end(), palette.begin() + index * 3, palette.begin() + index * 3 + 3);
        }
    }
    return rgb;
}

// ImageMagick's reading of a picture file as 8-bit red, green, blue.
std::vector<uint8_t> imageMagickRgb(const fs::path& picture, const fs::path& folder) {
    // The name is fixed, so a second call with the same folder overwrites the first result; the
    // bytes are returned before that matters.
    fs::path raw = folder / "read.rgb";
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value. The
    // rgb: prefix asks for bare pixels without a header, three bytes each.
    EXPECT_EQ(test::runTool({"convert", picture.string(), "-depth", "8", "rgb:" + raw.string()}), 0)
        << "ImageMagick's convert could not read " << picture;
    return test::readFileBytes(raw);
}

// A picture of many colours (more than 192, so that colour numbers of 192 and up occur),
// with stretches of one colour longer than a run can hold.
std::vector<uint8_t> ppmPicture(int width, int height) {
    std::string header = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    std::vector<uint8_t> ppm(header.begin(), header.end());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Every third line is all colour 7, so at width 320 it needs several runs of at most
            // 63. On the other lines the colour changes every three pixels and shifts by 11 from
            // line to line.
            int colour = (y % 3 == 2) ? 7 : (x / 3 + y * 11) % 250;
            // The units digit sets red and the tens set green, so the 250 colours all differ and
            // stay within a byte: 249 gives red 220, green 246 and blue 207.
            ppm.insert(ppm.end(), {static_cast<uint8_t>(40 + colour % 10 * 20),
                                   static_cast<uint8_t>(30 + colour / 10 * 9),
                                   static_cast<uint8_t>(colour * 7 % 256)});
        }
    }
    return ppm;
}

struct Size {
    int width;
    int height;
};

class ImageMagickPictures : public ::testing::TestWithParam<Size> {};

TEST_P(ImageMagickPictures, ShowAsImageMagickReadsThem) {
    auto [width, height] = GetParam();
    test::TempFolder folder{"qx-pcx-"};
    fs::path ppm = folder.path() / "picture.ppm";
    fs::path pcx = folder.path() / "picture.pcx";
    test::writeFileBytes(ppm, ppmPicture(width, height));
    ASSERT_EQ(test::runTool({"convert", ppm.string(), "-type", "Palette", pcx.string()}), 0)
        << "ImageMagick's convert is needed (Debian package imagemagick)";
    std::vector<uint8_t> file = test::readFileBytes(pcx);
    ASSERT_GE(file.size(), kPcxHeaderSize + kPcxPaletteBlockSize);
    // One plane of 8 bits is the form that the decoders and rgbOf work on; if convert chose
    // another, the comparison would mean nothing.
    ASSERT_EQ(file[kPcxBitsPerPixelOffset], 8);
    ASSERT_EQ(file[kPcxPlanesOffset], 1);
    // Read back from the PCX and not taken from the PPM, so both sides start from the same file.
    std::vector<uint8_t> want = imageMagickRgb(pcx, folder.path());
    ASSERT_EQ(want.size(), static_cast<size_t>(width * height * 3));

    // Drawn at the top-left and elsewhere. A ground of colour 255 makes transparent pixels
    // of colour 255 look like drawn ones.
    for (auto [x0, y0] : {std::pair{0, 0}, std::pair{320 - width, 200 - height},
                          std::pair{(320 - width) / 3, (200 - height) / 2}}) {
        Screen screen = test::screenOf(kTransparentColor);
        drawPcxImage(static_cast<uint16_t>(x0), static_cast<uint16_t>(y0), file, screen);
        EXPECT_EQ(rgbOf(file, screen, x0, y0, width, height), want)
            << "drawn at " << x0 << "," << y0;
    }
    // The full-screen decoder takes no position, so only pictures of full width can be compared.
    // For 320x7 just the first seven lines are looked at.
    if (width == kScreenWidth) {
        Screen screen = test::screenOf(0);
        decodePcxScreen(std::span<const uint8_t>(file).first<kPcxHeaderSize>(),
                        std::span<const uint8_t>(file).subspan(kPcxHeaderSize), screen);
        EXPECT_EQ(rgbOf(file, screen, 0, 0, width, height), want) << "as a full screen";
    }
}

// At 320x200 all three drawing positions come to 0,0; the smaller sizes also test drawing away
// from the corner.
INSTANTIATE_TEST_SUITE_P(Sizes, ImageMagickPictures,
                         ::testing::Values(Size{2, 1}, Size{15, 9}, Size{10, 10}, Size{120, 10},
                                           Size{64, 64}, Size{320, 7}, Size{320, 200}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

// A 320x200 picture of 256 colours in noise: hardly a run, so ImageMagick writes more than
// 64 KiB of encoded pixels.
std::vector<uint8_t> noisyPpm() {
    std::string header = "P6\n320 200\n255\n";
    std::vector<uint8_t> ppm(header.begin(), header.end());
    // A fixed start value gives the same noise on every run.
    uint32_t state = 12345;
    for (int pixel = 0; pixel < kFrameBufferSize; ++pixel) {
        state = state * 1103515245u + 12345u;
        // Takes bits 16 to 23, because the low bits of such a generator repeat after a few steps.
        auto colour = static_cast<uint8_t>(state >> 16);
        // Green and blue follow from the one byte in red, so there are at most 256 colours and the
        // palette can hold them exactly.
        ppm.insert(ppm.end(), {colour, static_cast<uint8_t>(colour * 37),
                               static_cast<uint8_t>(colour * 91 + 5)});
    }
    return ppm;
}

TEST(OtherReaders, ANoisyBackgroundShowsInFullAsImageMagickReadsIt) {
    test::TempFolder folder{"qx-pcx-"};
    fs::path ppm = folder.path() / "noise.ppm";
    fs::path pcx = folder.path() / "edback.pcx";
    test::writeFileBytes(ppm, noisyPpm());
    ASSERT_EQ(test::runTool({"convert", ppm.string(), "-type", "Palette", pcx.string()}), 0);
    std::vector<uint8_t> file = test::readFileBytes(pcx);
    // Makes sure that the encoded pixels alone exceed 65,535 bytes; otherwise the test would pass
    // without reaching the case it is for.
    ASSERT_GT(file.size(), kPcxHeaderSize + 65535 + kPcxPaletteBlockSize);
    std::vector<uint8_t> want = imageMagickRgb(pcx, folder.path());

    test::TestHost host;
    Machine machine{host, {}, folder.path()};
    Vga vga{machine};
    vga.enterGraphicsMode();
    // Goes through the file loader, which looks in the machine's folder, so the picture was saved
    // there under this name.
    showPcxFile(machine, vga, "edback.pcx");
    Screen screen{};
    std::copy(machine.adapter.frameBuffer.begin(), machine.adapter.frameBuffer.end(),
              screen.begin());
    // Uses the file's palette and not the adapter's colour registers, which keep only six bits of
    // each value.
    EXPECT_EQ(rgbOf(file, screen, 0, 0, 320, 200), want);
}

fs::path edbackPath() {
    return fs::path(QX_ASSETS_DIR) / "edback.pcx";
}

Screen edbackAsTheEditorShowsIt(std::span<const uint8_t> file) {
    Screen screen = test::screenOf(0);
    // Leaves out the palette block, so its bytes cannot be taken for pixels.
    decodePcxScreen(
        file.first<kPcxHeaderSize>(),
        file.subspan(kPcxHeaderSize, file.size() - kPcxHeaderSize - kPcxPaletteBlockSize), screen);
    return screen;
}

TEST(OtherReaders, ImageMagickShowsEdbackAsTheEditorDoes) {
    test::TempFolder folder{"qx-pcx-"};
    std::vector<uint8_t> file = test::readFileBytes(edbackPath());
    EXPECT_EQ(rgbOf(file, edbackAsTheEditorShowsIt(file), 0, 0, 320, 200),
              imageMagickRgb(edbackPath(), folder.path()));
}

TEST(OtherReaders, ImageMagickShowsTheBuiltInPicturesAsTheEditorDraws) {
    test::TempFolder folder{"qx-pcx-"};
    for (int index = 0; index < kPictureCount; ++index) {
        std::span<const uint8_t> file = pictureData(static_cast<Picture>(index));
        fs::path path = folder.path() / "picture.pcx";
        test::writeFileBytes(path, file);
        // Xmax is the last column, so 9 means a width of 10. The height is taken as 10 lines; a
        // picture of another height would give vectors of different lengths and fail.
        int width = pcxWord(file, kPcxXmaxOffset) + 1;
        // Pixels of the transparent colour are not drawn, so the ground must already have that
        // number for the lookup to give their colour.
        Screen screen = test::screenOf(kTransparentColor);
        drawPcxImage(0, 0, file, screen);
        EXPECT_EQ(rgbOf(file, screen, 0, 0, width, 10), imageMagickRgb(path, folder.path()))
            << kPictureNames[index];
    }
}

TEST(OtherReaders, SdlImageShowsEdbackAsTheEditorDoes) {
    std::vector<uint8_t> file = test::readFileBytes(edbackPath());
    // The stream reads straight from the vector, which must stay alive during the load. The 1
    // tells SDL2_image to close the stream itself.
    SDL_Surface* surface =
        IMG_LoadTyped_RW(SDL_RWFromConstMem(file.data(), static_cast<int>(file.size())), 1, "PCX");
    ASSERT_NE(surface, nullptr) << IMG_GetError();
    ASSERT_EQ(surface->w, 320);
    ASSERT_EQ(surface->h, 200);
    // With 8 bits a pixel, each byte of a row is a colour number for the surface's palette.
    ASSERT_EQ(surface->format->BitsPerPixel, 8);
    ASSERT_NE(surface->format->palette, nullptr);
    Screen screen = edbackAsTheEditorShowsIt(file);
    std::span<const uint8_t> palette = std::span<const uint8_t>(file).last(kPcxPaletteSize);
    const SDL_Palette* sdlPalette = surface->format->palette;
    int mismatches = 0;
    for (int y = 0; y < 200; ++y) {
        // Rows are pitch bytes apart, which may be more than the 320 that are visible.
        const auto* row = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch;
        for (int x = 0; x < 320; ++x) {
            uint8_t index = screen[y * 320 + x];
            // Each side looks up its number in its own palette, so only the resulting colours have
            // to agree.
            const SDL_Color& shown = sdlPalette->colors[row[x]];
            if (shown.r != palette[index * 3] || shown.g != palette[index * 3 + 1] ||
                shown.b != palette[index * 3 + 2]) {
                // Every mismatch is counted, but only the first four are reported one by one; the
                // check after the loops gives the total.
                if (++mismatches < 5)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ")";
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
    SDL_FreeSurface(surface);
}

}  // namespace
}  // namespace qx
