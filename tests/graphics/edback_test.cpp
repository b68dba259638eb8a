// edback.pcx, the background picture made at build time.
#include <gtest/gtest.h>

#include "graphics/pcx.h"
#include "graphics/pictures.h"
#include "tests/graphics/palette_checks.h"
#include "tests/graphics/pcx_test_support.h"

namespace qx {
namespace {

// Reads the built edback.pcx once for the whole suite and checks it from several sides: its bytes
// against the embedded copy, its header and palette, and its decoded pixels. Tests that look at
// pixels decode the shared bytes into a screen of their own, so no test depends on what another
// did. The areas checked as black and the frame around the playfield are fixed screen coordinates,
// which must move together with the editor's layout.
class Edback : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Held by pointer so that the file is read when the suite starts, not during static
        // initialisation; the tests only read it.
        file = new std::vector<uint8_t>(
            test::readFileBytes(std::filesystem::path(QX_ASSETS_DIR) / "edback.pcx"));
    }
    static void TearDownTestSuite() {
        delete file;
        file = nullptr;
    }

    // The screen as the editor's loader decodes it.
    static test::Screen screen() {
        // The ground is not 0, so a pixel that the decoder leaves unwritten fails the checks for
        // black.
        test::Screen decoded = test::screenOf(0xEE);
        // The decoder gets the header and the encoded pixels apart, without the palette block at
        // the end. The file must hold at least both blocks, or the unsigned subtraction wraps.
        decodePcxScreen(std::span<const uint8_t>(*file).first<kPcxHeaderSize>(),
                        std::span<const uint8_t>(*file).subspan(
                            kPcxHeaderSize, file->size() - kPcxHeaderSize - kPcxPaletteBlockSize),
                        decoded);
        return decoded;
    }

    // Both corners are included. A failed ASSERT leaves only this helper, so the caller still
    // checks its next rectangle.
    static void expectBlack(const test::Screen& s, int x1, int y1, int x2, int y2) {
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x)
                ASSERT_EQ(s[y * 320 + x], 0) << "pixel (" << x << ", " << y << ")";
    }

    static std::vector<uint8_t>* file;
};

std::vector<uint8_t>* Edback::file = nullptr;

TEST_F(Edback, TheEditorsBuiltInBackgroundIsTheSameFile) {
    const std::span<const uint8_t> builtIn = builtInBackground();
    // With both ends given, std::equal also compares the lengths, so a cut or longer file fails.
    EXPECT_TRUE(std::equal(builtIn.begin(), builtIn.end(), file->begin(), file->end()));
}

TEST_F(Edback, IsAFullScreenPictureWithOneLinePer320Bytes) {
    std::string error;
    std::optional<test::StrictPicture> strict = test::readStrict(*file, &error);
    ASSERT_TRUE(strict) << error;
    EXPECT_EQ(strict->width, 320);
    EXPECT_EQ(strict->height, 200);
    EXPECT_EQ((*file)[kPcxVersionOffset], 5);
    EXPECT_EQ((*file)[kPcxEncodingOffset], 1);
    EXPECT_EQ((*file)[kPcxBitsPerPixelOffset], 8);
    EXPECT_EQ((*file)[kPcxPlanesOffset], 1);
    EXPECT_EQ(pcxWord(*file, kPcxBytesPerLineOffset), 320);
    EXPECT_EQ(pcxWord(*file, kPcxYminOffset), 0);
    EXPECT_EQ(pcxWord(*file, kPcxYmaxOffset), 199);
    // The loader fills the frame buffer exactly.
    test::Screen s = screen();
    EXPECT_TRUE(std::equal(strict->pixels.begin(), strict->pixels.end(), s.begin()));
}

TEST_F(Edback, PaletteGivesTheReferenceColoursAndMatchesThePictures) {
    std::optional<test::StrictPicture> strict = test::readStrict(*file, nullptr);
    ASSERT_TRUE(strict);
    test::expectReferencePalette(strict->palette);
    std::optional<test::StrictPicture> brick = test::readStrict(
        test::readFileBytes(std::filesystem::path(QX_ASSETS_DIR) / "pictures" / "BrickA1.pcx"),
        nullptr);
    ASSERT_TRUE(brick);
    EXPECT_EQ(strict->palette, brick->palette);
}

TEST_F(Edback, IsBlackWhereTheEditorDraws) {
    test::Screen s = screen();
    // The marker tracks, as far as the markers go: the editor erases a marker to colour 0,
    // so any other colour there would show as a hole once the cursor has passed.
    expectBlack(s, 15, 3, 313, 6);     // column markers
    expectBlack(s, 5, 10, 9, 188);     // row markers
    // 290 by 170 pixels, which is 29 by 17 cells of 10 by 10.
    expectBlack(s, 15, 10, 304, 179);  // the playfield
    expectBlack(s, 29, 185, 38, 194);  // current-brick slot
    // Slots are 10 pixels wide with 3 between them: the first covers x 53 to 62, the last 131 to
    // 140.
    for (int slot = 0; slot < 7; ++slot)
        expectBlack(s, 53 + 13 * slot, 185, 62 + 13 * slot, 194);
    expectBlack(s, 150, 185, 269, 194);  // status strip
}

TEST_F(Edback, FramesThePlayfield) {
    test::Screen s = screen();
    // The frame lies one pixel outside the playfield's 15 to 304 and 10 to 179, corners included.
    for (int x = 14; x <= 305; ++x) {
        EXPECT_NE(s[9 * 320 + x], 0) << "above the playfield at x " << x;
        EXPECT_NE(s[180 * 320 + x], 0) << "below the playfield at x " << x;
    }
    for (int y = 9; y <= 180; ++y) {
        EXPECT_NE(s[y * 320 + 14], 0) << "left of the playfield at y " << y;
        EXPECT_NE(s[y * 320 + 305], 0) << "right of the playfield at y " << y;
    }
}

}  // namespace
}  // namespace qx
