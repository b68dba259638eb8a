// decodePcxScreen: the decoding step of the full-screen loader.
#include <gtest/gtest.h>

#include "graphics/pcx.h"
#include "tests/graphics/pcx_test_support.h"

namespace qx {
namespace {

using test::encodeLines;
using test::makePcx;
using test::PcxFields;
using test::Screen;
using test::screenOf;

constexpr uint8_t kGround = 0x5A;

std::array<uint8_t, kPcxHeaderSize> headerOf(uint16_t ymin, uint16_t ymax, uint16_t bytesPerLine) {
    PcxFields fields;
    fields.xmax = static_cast<uint16_t>(bytesPerLine - 1);
    fields.ymin = ymin;
    fields.ymax = ymax;
    fields.bytesPerLine = bytesPerLine;
    std::vector<uint8_t> file = makePcx(fields, {}, std::nullopt);
    std::array<uint8_t, kPcxHeaderSize> header{};
    std::copy_n(file.begin(), kPcxHeaderSize, header.begin());
    return header;
}

std::vector<uint8_t> patternPixels(size_t count) {
    std::vector<uint8_t> pixels(count);
    for (size_t i = 0; i < count; ++i)
        pixels[i] = static_cast<uint8_t>((i / 7) * 13 + (i / 320) * 3);
    return pixels;
}

// The screen after decoding, as offsets 0 to count - 1 holding pixels and the rest the ground.
Screen expectedScreen(const std::vector<uint8_t>& pixels, size_t count) {
    Screen want = screenOf(kGround);
    std::copy_n(pixels.begin(), std::min(count, pixels.size()), want.begin());
    return want;
}

TEST(DecodePcxScreen, FullScreenPictureFillsTheFrameBufferExactly) {
    std::vector<uint8_t> pixels = patternPixels(kFrameBufferSize);
    pixels[0] = 255;  // no transparent colour here
    pixels[63999] = 254;
    Screen screen = screenOf(kGround);
    decodePcxScreen(headerOf(0, 199, 320), encodeLines(pixels, 320), screen);
    EXPECT_EQ(screen, expectedScreen(pixels, kFrameBufferSize));
}

TEST(DecodePcxScreen, NarrowLinesFollowEachOtherWithoutGaps) {
    // 100 pixels a line: the picture is laid into the screen line after line, not as a
    // 100-pixel-wide block.
    std::vector<uint8_t> pixels = patternPixels(300);
    Screen screen = screenOf(kGround);
    decodePcxScreen(headerOf(10, 12, 100), encodeLines(pixels, 100), screen);
    EXPECT_EQ(screen, expectedScreen(pixels, 300));
}

TEST(DecodePcxScreen, RunsAndSinglePixels) {
    // Bytes per line 4: a run of 0 takes its colour and draws nothing; a run of 3 that
    // passes the line's end finishes the line, and the next line follows at once.
    Screen screen = screenOf(kGround);
    decodePcxScreen(headerOf(0, 1, 4),
                    std::vector<uint8_t>{1, 0xC0, 9, 0xC2, 2, 0xC3, 3, 0xC1, 200}, screen);
    std::vector<uint8_t> want = {1, 2, 2, 3, 3, 3, 200};
    EXPECT_EQ(screen, expectedScreen(want, want.size()));
}

struct StopCase {
    const char* name;
    uint16_t ymin;
    uint16_t ymax;
    uint16_t bytesPerLine;
    size_t encodedPixels;  // pixels handed over, encoded line by line
    size_t expectedPixels;
};

class DecodePcxScreenStops : public ::testing::TestWithParam<StopCase> {};

TEST_P(DecodePcxScreenStops, AtTheEndOfTheDataOrOfTheScreen) {
    const StopCase& c = GetParam();
    std::vector<uint8_t> pixels = patternPixels(c.encodedPixels);
    std::vector<uint8_t> encoded = encodeLines(pixels, c.bytesPerLine == 0 ? 1 : c.bytesPerLine);
    Screen screen = screenOf(kGround);
    decodePcxScreen(headerOf(c.ymin, c.ymax, c.bytesPerLine), encoded, screen);
    EXPECT_EQ(screen, expectedScreen(pixels, c.expectedPixels));
}

INSTANTIATE_TEST_SUITE_P(
    Limits, DecodePcxScreenStops,
    ::testing::Values(StopCase{"TruncatedData", 0, 199, 320, 1000, 1000},
                      StopCase{"MoreLinesThanTheScreen", 0, 399, 320, 128000, 64000},
                      StopCase{"WiderLinesThanTheScreen", 0, 199, 322, 64400, 64000},
                      StopCase{"LinesWrapInSixteenBits", 5, 3, 320, 64000, 64000},
                      StopCase{"NoLinesWhenYminIsOneAboveYmax", 1, 0, 320, 320, 0},
                      StopCase{"NoBytesPerLine", 0, 199, 0, 100, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DecodePcxScreen, RunWithoutItsColourEndsTheData) {
    Screen screen = screenOf(kGround);
    decodePcxScreen(headerOf(0, 0, 320), std::vector<uint8_t>{7, 8, 0xC5}, screen);
    std::vector<uint8_t> want = {7, 8};
    EXPECT_EQ(screen, expectedScreen(want, want.size()));
}

TEST(DecodePcxScreen, RunAtTheScreenEndWritesWhatFits) {
    std::vector<uint8_t> encoded;
    for (int i = 0; i < 1015; ++i)  // 63945 pixels
        encoded.insert(encoded.end(), {0xFF, 1});
    encoded.insert(encoded.end(), {0xFF, 2});  // 55 of these fit
    Screen screen = screenOf(kGround);
    decodePcxScreen(headerOf(0, 199, 320), encoded, screen);
    EXPECT_EQ(screen[63944], 1);
    EXPECT_EQ(screen[63945], 2);
    EXPECT_EQ(screen[63999], 2);
}

}  // namespace
}  // namespace qx
