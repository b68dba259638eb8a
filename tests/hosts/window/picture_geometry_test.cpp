#include "hosts/window/picture_geometry.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace qx {
namespace {

constexpr PixelSize kGraphics{320, 200};
constexpr PixelSize kText{720, 400};

struct FitCase {
    PixelSize drawable;
    PixelSize source;
    PixelRect expected;
};

class FitPictureTest : public testing::TestWithParam<FitCase> {};

TEST_P(FitPictureTest, PlacesTheFourByThreePicture) {
    const FitCase& c = GetParam();
    EXPECT_EQ(fitPicture(c.drawable, c.source), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Sizes, FitPictureTest,
                         testing::Values(
                             // The default window: both modes fill it.
                             FitCase{{960, 720}, kGraphics, {0, 0, 960, 720}},
                             FitCase{{960, 720}, kText, {0, 0, 960, 720}},
                             // Wider than 4:3: bars left and right; taller: bars above and below.
                             FitCase{{1280, 720}, kGraphics, {160, 0, 960, 720}},
                             FitCase{{800, 900}, kText, {0, 150, 800, 600}},
                             // HiDPI drawable of a 960x720 window at scale 2.
                             FitCase{{1920, 1440}, kText, {0, 0, 1920, 1440}},
                             // 1600x1200 gives every graphics pixel 5x6 device pixels: taken when
                             // it fits and is not much smaller than the largest picture.
                             FitCase{{1600, 1200}, kGraphics, {0, 0, 1600, 1200}},
                             FitCase{{1700, 1250}, kGraphics, {50, 25, 1600, 1200}},
                             FitCase{{2560, 1440}, kGraphics, {480, 120, 1600, 1200}},
                             FitCase{{3840, 2160}, kGraphics, {480, 0, 2880, 2160}},
                             FitCase{{3200, 2400}, kGraphics, {0, 0, 3200, 2400}},
                             // Text has no small uniform size: always the largest picture.
                             FitCase{{2560, 1440}, kText, {320, 0, 1920, 1440}},
                             // Tiny and empty areas.
                             FitCase{{4, 3}, kGraphics, {0, 0, 4, 3}},
                             FitCase{{0, 0}, kGraphics, {0, 0, 0, 0}},
                             FitCase{{1, 100}, kGraphics, {0, 50, 1, 0}}));

TEST(FitPictureTest, StaysInsideAndNearFourByThree) {
    for (int width = 1; width <= 2000; width += 37) {
        for (int height = 1; height <= 1500; height += 29) {
            for (PixelSize source : {kGraphics, kText}) {
                PixelRect rect = fitPicture({width, height}, source);
                ASSERT_GE(rect.x, 0);
                ASSERT_GE(rect.y, 0);
                ASSERT_LE(rect.x + rect.width, width);
                ASSERT_LE(rect.y + rect.height, height);
                // Centred to within a pixel, and 4:3 to within the rounding of a pixel.
                ASSERT_LE(std::abs(2 * rect.x + rect.width - width), 1);
                ASSERT_LE(std::abs(2 * rect.y + rect.height - height), 1);
                ASSERT_LE(std::abs(rect.width * 3 - rect.height * 4), 4);
                // It fills the area in one direction at least (or is the uniform size).
                ASSERT_TRUE(rect.width >= width - 1 || rect.height >= height - 1 ||
                            rect.height % 1200 == 0);
            }
        }
    }
}

TEST(DefaultWindowSizeTest, PrefersNineSixtyBySevenTwenty) {
    EXPECT_EQ(defaultWindowSize({1920, 1040}), (PixelSize{960, 720}));
    EXPECT_EQ(defaultWindowSize({960, 720}), (PixelSize{960, 720}));
}

TEST(DefaultWindowSizeTest, ShrinksToSmallDesktops) {
    EXPECT_EQ(defaultWindowSize({1024, 700}), (PixelSize{840, 630}));
    EXPECT_EQ(defaultWindowSize({800, 600}), (PixelSize{720, 540}));
    EXPECT_EQ(defaultWindowSize({300, 200}), (PixelSize{320, 240}));
}

}  // namespace
}  // namespace qx
