// drawPcxImage: the in-memory decoder of the built-in pictures.
#include <gtest/gtest.h>

#include "graphics/pcx.h"
#include "tests/graphics/pcx_test_support.h"

namespace qx {
namespace {

using test::makePcx;
using test::PcxFields;
using test::Screen;
using test::screenOf;

// Draws small hand-encoded pictures on a screen filled with one ground colour and compares every
// pixel with the expected result, so a stray write fails as surely as a missing one. Each DrawCase
// holds the header, the encoded bytes, the position and the stretches that should change; one
// parameterised test builds the image, draws it and compares. The tests after the tables cut the
// image itself short. No case paints in the ground colour, since such a pixel could not be told
// from an untouched one.
constexpr uint8_t kGround = 0x77;

// Pixels from screen offset y * 320 + x on, count of them in one colour.
struct Paint {
    int x;
    int y;
    // May run on past the right edge into the next lines, as 320 * 100 does for half a screen.
    int count;
    uint8_t colour;
};

struct DrawCase {
    const char* name;
    uint16_t x;
    uint16_t y;
    PcxFields fields;
    // Only the bytes after the header, written out by hand so that a case can hold runs an encoder
    // would not make.
    std::vector<uint8_t> encoded;
    // Whatever is not listed must keep the ground colour; an empty list means that nothing may be
    // drawn.
    std::vector<Paint> expected;
};

// The header stores the last column and line, not the size: a width of 3 gives Xmax 2. Width and
// height must be at least 1, since 0 would wrap to 65535.
PcxFields sized(uint16_t width, uint16_t height) {
    PcxFields fields;
    fields.xmax = static_cast<uint16_t>(width - 1);
    fields.ymax = static_cast<uint16_t>(height - 1);
    fields.bytesPerLine = width;
    return fields;
}

// Works on its own copy and returns it, so a table entry can change single header fields within
// one expression. The lambdas passed in must capture nothing, or they would not convert to the
// function pointer.
PcxFields withHeader(PcxFields fields, void (*change)(PcxFields&)) {
    change(fields);
    return fields;
}

void expectDrawn(const Screen& screen, const std::vector<Paint>& expected) {
    // Builds the whole wanted screen first. Paints are laid down in order, so a later one would
    // win where two overlap.
    Screen want = screenOf(kGround);
    for (const Paint& paint : expected)
        std::fill_n(want.begin() + paint.y * kScreenWidth + paint.x, paint.count, paint.colour);
    for (int offset = 0; offset < kFrameBufferSize; ++offset) {
        // Stops at the first difference, as one wrong run could otherwise report thousands of
        // pixels. The braces around the values make them print as numbers instead of characters.
        if (screen[offset] != want[offset]) {
            ADD_FAILURE() << "pixel (" << offset % kScreenWidth << ", " << offset / kScreenWidth
                          << ") is " << int{screen[offset]} << ", expected " << int{want[offset]};
            return;
        }
    }
}

class DrawPcxImage : public ::testing::TestWithParam<DrawCase> {};

TEST_P(DrawPcxImage, DrawsExactlyTheExpectedPixels) {
    const DrawCase& c = GetParam();
    // The image ends with its encoded pixels: a palette block after them would be read as
    // more pixels by a picture that claims more than it holds.
    std::vector<uint8_t> image = makePcx(c.fields, c.encoded, std::nullopt);
    // A fresh ground for each case, so nothing drawn by an earlier one can hide a missing pixel.
    Screen screen = screenOf(kGround);
    drawPcxImage(c.x, c.y, image, screen);
    expectDrawn(screen, c.expected);
}

// 0xCA is 0xC0 plus a count of 10, so each line takes two bytes and the ten lines take 20.
std::vector<uint8_t> tenByTenOf(uint8_t colour) {
    std::vector<uint8_t> encoded;
    for (int line = 0; line < 10; ++line)
        encoded.insert(encoded.end(), {0xCA, colour});
    return encoded;
}

// A byte with both top bits set is a run: its low six bits are the count and the next byte is the
// colour, so 0xC5, 9 gives five pixels of 9. Smaller bytes are single pixels, up to 0xBF; colours
// from 0xC0 on need a run of one. Colour 255 is skipped but still moves the position: 0xC2, 255, 7
// leaves two pixels alone and puts 7 at x 2.
INSTANTIATE_TEST_SUITE_P(
    Decoding, DrawPcxImage,
    ::testing::Values(
        DrawCase{"SinglePixels",
                 3,
                 2,
                 sized(3, 1),
                 {1, 2, 0xBF},
                 {{3, 2, 1, 1}, {4, 2, 1, 2}, {5, 2, 1, 0xBF}}},
        DrawCase{"RunFillsItsCount", 0, 0, sized(5, 1), {0xC5, 9}, {{0, 0, 5, 9}}},
        DrawCase{"HighColoursComeAsRunsOfOne",
                 0,
                 0,
                 sized(2, 1),
                 {0xC1, 200, 0xC1, 254},
                 {{0, 0, 1, 200}, {1, 0, 1, 254}}},
        DrawCase{"ColourZeroIsWritten", 10, 10, sized(2, 1), {0, 0xC1, 0}, {{10, 10, 2, 0}}},
        DrawCase{"RunOfZeroDrawsNothingAndTakesItsColour",
                 0,
                 0,
                 sized(2, 1),
                 {0xC0, 5, 1, 2},
                 {{0, 0, 1, 1}, {1, 0, 1, 2}}},
        DrawCase{"TransparentRunLeavesTheScreen",
                 0,
                 0,
                 sized(4, 1),
                 {0xC2, 255, 7, 0xC1, 255},
                 {{2, 0, 1, 7}}},
        DrawCase{
            "LinesFollowDownTheScreen",
            100,
            50,
            sized(2, 3),
            {1, 2, 0xC2, 3, 4, 5},
            {{100, 50, 1, 1}, {101, 50, 1, 2}, {100, 51, 2, 3}, {100, 52, 1, 4}, {101, 52, 1, 5}}},
        // Three pixels in a line of two: the third lies right of the picture and the next
        // line starts one pixel further right.
        DrawCase{"RunPastTheLineEndGoesOnToTheRight",
                 0,
                 0,
                 sized(2, 2),
                 {0xC3, 4, 5, 6},
                 {{0, 0, 3, 4}, {1, 1, 1, 5}, {2, 1, 1, 6}}},
        DrawCase{"BrickAtTheLastGridCell",
                 295,
                 170,
                 sized(10, 10),
                 tenByTenOf(3),
                 {{295, 170, 10, 3},
                  {295, 171, 10, 3},
                  {295, 172, 10, 3},
                  {295, 173, 10, 3},
                  {295, 174, 10, 3},
                  {295, 175, 10, 3},
                  {295, 176, 10, 3},
                  {295, 177, 10, 3},
                  {295, 178, 10, 3},
                  {295, 179, 10, 3}}},
        DrawCase{"OnlyTheLowByteOfYmaxCounts",
                 0,
                 0,
                 withHeader(sized(1, 1), [](PcxFields& f) { f.ymax = 0x0101; }),
                 {1, 2, 3},
                 {{0, 0, 1, 1}, {0, 1, 1, 2}}},
        // Xmax 0xFFFF makes the width 0: every line ends after one item and the next one
        // starts 320 pixels on.
        DrawCase{"WidthWrapsInSixteenBits",
                 0,
                 0,
                 withHeader(sized(1, 3), [](PcxFields& f) { f.xmax = 0xFFFF; }),
                 {1, 0xC2, 2, 3},
                 {{0, 0, 1, 1}, {1, 1, 2, 2}, {3, 2, 1, 3}}},
        DrawCase{"EncodingDepthMinimaAndBytesPerLineAreNotRead",
                 0,
                 0,
                 withHeader(sized(2, 1),
                            [](PcxFields& f) {
                                // None of these five values fits the picture, whose maxima are 1
                                // and 0, yet both pixels must appear in their usual places.
                                f.encoding = 0;
                                f.bitsPerPixel = 1;
                                f.xmin = 7;
                                f.ymin = 7;
                                f.bytesPerLine = 99;
                            }),
                 {1, 2},
                 {{0, 0, 1, 1}, {1, 0, 1, 2}}},
        DrawCase{"OtherVersionDrawsNothing",
                 0,
                 0,
                 withHeader(sized(2, 1), [](PcxFields& f) { f.version = 3; }),
                 {1, 2},
                 {}},
        DrawCase{"OtherManufacturerDrawsNothing",
                 0,
                 0,
                 withHeader(sized(2, 1), [](PcxFields& f) { f.manufacturer = 0; }),
                 {1, 2},
                 {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Pictures that lie about their size or end early: drawing stops at the first byte that is
// not there or the first pixel outside the screen, and never reads or writes past either.
INSTANTIATE_TEST_SUITE_P(
    Robustness, DrawPcxImage,
    ::testing::Values(
        DrawCase{"DataEndsEarly",
                 0,
                 0,
                 sized(10, 10),
                 {1, 2, 0xC3, 3},
                 {{0, 0, 1, 1}, {1, 0, 1, 2}, {2, 0, 3, 3}}},
        DrawCase{"RunWithoutItsColour", 0, 0, sized(10, 1), {1, 0xC5}, {{0, 0, 1, 1}}},
        DrawCase{"NoPixelsAtAll", 0, 0, sized(10, 10), {}, {}},
        DrawCase{"LastPixelOfTheScreen", 319, 199, sized(1, 1), {9}, {{319, 199, 1, 9}}},
        DrawCase{"RunPastTheScreenEndStopsThere",
                 315,
                 199,
                 sized(10, 2),
                 {0xCA, 8, 0xCA, 9},
                 {{315, 199, 5, 8}}},
        DrawCase{"FullScreenFromTheMiddle",
                 0,
                 100,
                 sized(320, 200),
                 [] {
                     std::vector<uint8_t> encoded;
                     for (int i = 0; i < 2000; ++i)
                         encoded.insert(encoded.end(), {0xFF, 6});
                     return encoded;
                 }(),
                 {{0, 100, 320 * 100, 6}}},
        DrawCase{"PositionFarOffTheScreen", 65535, 65535, sized(2, 2), {1, 2, 3, 4}, {}},
        DrawCase{"TransparentRunsMayPassTheEnd",
                 318,
                 199,
                 sized(2, 2),
                 {0xC1, 5, 0xFF, 255, 0xFF, 255, 0},
                 {{318, 199, 1, 5}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DrawPcxImageBounds, ImagesShorterThanAHeaderDrawNothing) {
    // The full image has 130 bytes, so every size here cuts it. At 128 the header is whole but no
    // pixel follows.
    for (size_t size : {0, 1, 2, 11, 12, 127, 128}) {
        std::vector<uint8_t> image = makePcx(sized(2, 1), {1, 2}, std::nullopt);
        image.resize(size);
        Screen screen = screenOf(kGround);
        drawPcxImage(0, 0, image, screen);
        EXPECT_EQ(screen, screenOf(kGround)) << "image of " << size << " bytes";
    }
}

TEST(DrawPcxImageBounds, TheImageSpanEndsTheData) {
    // The bytes after the span are valid pixels, but the span's end is the image's end.
    std::vector<uint8_t> image = makePcx(sized(4, 1), {1, 2, 3, 4}, std::nullopt);
    Screen screen = screenOf(kGround);
    // Passes 130 of the 132 bytes: the header still claims four pixels, but only two are inside
    // the span.
    drawPcxImage(0, 0, std::span<const uint8_t>(image).first(kPcxHeaderSize + 2), screen);
    expectDrawn(screen, {{0, 0, 1, 1}, {1, 0, 1, 2}});
}

}  // namespace
}  // namespace qx
