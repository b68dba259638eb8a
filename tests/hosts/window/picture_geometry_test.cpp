/*
 * Checks where a picture lands in a window's drawable area, how far it is enlarged beforehand, and
 * the names and default window size that go with it. Fixed cases give placePicture its inputs and
 * compare the whole result, a rectangle plus a prescale. A sweep over thousands of sizes then
 * checks the rules behind those cases, with integerVerticalFactor, itself pinned by a table,
 * supplying the heights integer scaling must give.
 */
#include "hosts/window/picture_geometry.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace qx {
namespace {

// At 4:3 a 320x200 picture needs pixels 320 * 3 / (200 * 4) = 1.2 times as tall as wide, and a
// 720x400 one 720 * 3 / (400 * 4) = 1.35 times.
constexpr PixelSize kGraphics{320, 200};
constexpr PixelSize kText{720, 400};

struct PlaceCase {
    PixelSize drawable;
    PixelSize source;
    Scaling scaling;
    Aspect aspect;
    PicturePlacement expected;
};

// Each PlaceCase in the two lists below is one run of the test body. gtest puts the list's name
// before the suite's, so the plain TESTs named PlacePictureTest form a separate suite.
class PlacePictureTest : public testing::TestWithParam<PlaceCase> {};

TEST_P(PlacePictureTest, PlacesThePicture) {
    const PlaceCase& c = GetParam();
    EXPECT_EQ(placePicture(c.drawable, c.source, c.scaling, c.aspect), c.expected);
}

constexpr Aspect k43 = Aspect::FourByThree;
constexpr Aspect kSquare = Aspect::Square;

// Sides that don't come out whole are cut down: at 1920x1080 with square pixels, text is 1920 *
// 400 / 720 = 1066.67 high, hence 1066, with half of the 14 spare rows above it. In the 1x100
// drawable 0.75 becomes a height of 0, yet the placement keeps its position.
INSTANTIATE_TEST_SUITE_P(
    Filling, PlacePictureTest,
    testing::Values(
        // The default window: both modes fill it; sharp enlarges to the whole factors at
        // or above 3 x 3.6 and 1.33 x 1.8.
        PlaceCase{{960, 720}, kGraphics, Scaling::Sharp, k43, {{0, 0, 960, 720}, {3, 4}}},
        PlaceCase{{960, 720}, kText, Scaling::Sharp, k43, {{0, 0, 960, 720}, {2, 2}}},
        PlaceCase{{960, 720}, kGraphics, Scaling::Nearest, k43, {{0, 0, 960, 720}, {1, 1}}},
        PlaceCase{{960, 720}, kGraphics, Scaling::Smooth, k43, {{0, 0, 960, 720}, {1, 1}}},
        // Wider than 4:3: bars left and right; taller: bars above and below.
        PlaceCase{{1280, 720}, kGraphics, Scaling::Sharp, k43, {{160, 0, 960, 720}, {3, 4}}},
        PlaceCase{{800, 900}, kText, Scaling::Sharp, k43, {{0, 150, 800, 600}, {2, 2}}},
        PlaceCase{{1366, 768}, kGraphics, Scaling::Sharp, k43, {{171, 0, 1024, 768}, {4, 4}}},
        PlaceCase{{1920, 1080}, kGraphics, Scaling::Sharp, k43, {{240, 0, 1440, 1080}, {5, 6}}},
        // Whole factors already: the enlargement is the picture.
        PlaceCase{{1600, 1200}, kGraphics, Scaling::Sharp, k43, {{0, 0, 1600, 1200}, {5, 6}}},
        // HiDPI drawable of a 960x720 window at scale 2.
        PlaceCase{{1920, 1440}, kText, Scaling::Sharp, k43, {{0, 0, 1920, 1440}, {3, 4}}},
        // Square pixels: 16:10 and 9:5 pictures.
        PlaceCase{{960, 720}, kGraphics, Scaling::Sharp, kSquare, {{0, 60, 960, 600}, {3, 3}}},
        PlaceCase{{1920, 1080}, kText, Scaling::Nearest, kSquare, {{0, 7, 1920, 1066}, {1, 1}}},
        // Smaller than the source: no enlargement.
        PlaceCase{{4, 3}, kGraphics, Scaling::Sharp, k43, {{0, 0, 4, 3}, {1, 1}}},
        PlaceCase{{0, 0}, kGraphics, Scaling::Sharp, k43, {}},
        PlaceCase{{1, 100}, kGraphics, Scaling::Nearest, k43, {{0, 50, 1, 0}, {1, 1}}}));

// At 1920x1080 graphics could go 5 across, but that needs 6 down and 1200 rows, so 4 across and 5
// down give 1280x1000 at (320, 40). The fallback may still have a prescale: text at 666x500 needs
// 500 / 400 rounded up to 2.
INSTANTIATE_TEST_SUITE_P(
    Integer, PlacePictureTest,
    testing::Values(
        // 4:3: the vertical factor is the whole number nearest 1.2 h (graphics) and
        // 1.35 h (text); the largest h whose picture fits.
        PlaceCase{{960, 720}, kGraphics, Scaling::Integer, k43, {{160, 160, 640, 400}, {1, 1}}},
        PlaceCase{{1024, 768}, kGraphics, Scaling::Integer, k43, {{192, 184, 640, 400}, {1, 1}}},
        PlaceCase{{1366, 768}, kGraphics, Scaling::Integer, k43, {{363, 184, 640, 400}, {1, 1}}},
        PlaceCase{{1920, 1080}, kGraphics, Scaling::Integer, k43, {{320, 40, 1280, 1000}, {1, 1}}},
        PlaceCase{{1920, 1080}, kText, Scaling::Integer, k43, {{600, 340, 720, 400}, {1, 1}}},
        PlaceCase{{1920, 1440}, kText, Scaling::Integer, k43, {{240, 120, 1440, 1200}, {1, 1}}},
        PlaceCase{{960, 720}, kGraphics, Scaling::Integer, kSquare, {{0, 60, 960, 600}, {1, 1}}},
        PlaceCase{
            {1920, 1080}, kGraphics, Scaling::Integer, kSquare, {{160, 40, 1600, 1000}, {1, 1}}},
        // Not even one whole step fits: scaled down as sharp would.
        PlaceCase{{300, 200}, kGraphics, Scaling::Integer, k43, {{17, 0, 266, 200}, {1, 1}}},
        PlaceCase{{700, 500}, kText, Scaling::Integer, k43, {{17, 0, 666, 500}, {1, 2}}}));

TEST(PlacePictureTest, IntegerVerticalFactorsRoundTheAspect) {
    const int graphics[] = {1, 2, 4, 5, 6, 7, 8, 10};  // 1.2, 2.4, 3.6, 4.8, 6, 7.2, 8.4, 9.6
    const int text[] = {1, 3, 4, 5, 7, 8, 9, 11};      // 1.35, 2.7, 4.05, 5.4, 6.75, 8.1, ...
    for (int h = 1; h <= 8; ++h) {
        EXPECT_EQ(integerVerticalFactor(h, kGraphics, k43), graphics[h - 1]) << h;
        EXPECT_EQ(integerVerticalFactor(h, kText, k43), text[h - 1]) << h;
        EXPECT_EQ(integerVerticalFactor(h, kText, kSquare), h) << h;
    }
}

TEST(PlacePictureTest, SharpEnlargementStaysWithinTheTextureLimit) {
    // Without the limit 2880x2160 would call for 9 x 11. Each axis is capped by itself: 3 * 320 =
    // 960 and 5 * 200 = 1000 fit in 1024, while 4 and 6 would give 1280 and 1200.
    PicturePlacement placement =
        placePicture({3840, 2160}, kGraphics, Scaling::Sharp, k43, /*maxPrescaled=*/1024);
    EXPECT_EQ(placement.rect, (PixelRect{480, 0, 2880, 2160}));
    EXPECT_EQ(placement.prescale, (PixelSize{3, 5}));
}

// Every placement stays inside and centred; sharp takes the smallest whole factors that
// reach the picture's size; integer gives every source pixel the same whole block.
TEST(PlacePictureTest, HoldsForEverySize) {
    // Both steps are odd, so even and odd sizes alternate and the centring meets odd leftovers
    // too.
    for (int width = 1; width <= 2000; width += 37) {
        for (int height = 1; height <= 1500; height += 29) {
            for (PixelSize source : {kGraphics, kText}) {
                for (Scaling scaling :
                     {Scaling::Sharp, Scaling::Nearest, Scaling::Smooth, Scaling::Integer}) {
                    for (Aspect aspect : {k43, kSquare}) {
                        PicturePlacement p = placePicture({width, height}, source, scaling, aspect);
                        // One across goes with one down for both sources, as 1.2 and 1.35 round to
                        // 1, so the bare source size decides.
                        bool fitsOnce = width >= source.width && height >= source.height;
                        const PixelRect& rect = p.rect;
                        ASSERT_GE(rect.x, 0);
                        ASSERT_GE(rect.y, 0);
                        ASSERT_LE(rect.x + rect.width, width);
                        ASSERT_LE(rect.y + rect.height, height);
                        // This is the left bar minus the right one; a leftover of 5, split into 2
                        // and 3, makes them differ by one.
                        ASSERT_LE(std::abs(2 * rect.x + rect.width - width), 1);
                        ASSERT_LE(std::abs(2 * rect.y + rect.height - height), 1);
                        // An empty rectangle is left out because a factor of 1 would fail the
                        // strict check below, 0 < 0.
                        if (scaling == Scaling::Sharp && rect.width > 0 && rect.height > 0) {
                            ASSERT_GE(p.prescale.width * source.width, rect.width);
                            ASSERT_LT((p.prescale.width - 1) * source.width, rect.width);
                            ASSERT_GE(p.prescale.height * source.height, rect.height);
                            ASSERT_LT((p.prescale.height - 1) * source.height, rect.height);
                        } else if (scaling != Scaling::Sharp &&
                                   (scaling != Scaling::Integer || fitsOnce)) {
                            ASSERT_EQ(p.prescale, (PixelSize{1, 1}));
                        }
                        if (scaling == Scaling::Integer && fitsOnce) {
                            ASSERT_EQ(rect.width % source.width, 0);
                            int h = rect.width / source.width;
                            ASSERT_EQ(rect.height,
                                      source.height * integerVerticalFactor(h, source, aspect));
                            // No larger h fits.
                            int bigger = h + 1;
                            // Trying h + 1 is enough, as the vertical factor does not shrink when
                            // h grows. An empty picture fails here too: h would be 0, and 1 fits
                            // whenever fitsOnce holds.
                            ASSERT_TRUE(bigger * source.width > width ||
                                        source.height *
                                                integerVerticalFactor(bigger, source, aspect) >
                                            height);
                        }
                    }
                }
            }
        }
    }
}

TEST(ScalingNamesTest, NamesGoBothWaysInAnyCase) {
    for (Scaling scaling : {Scaling::Sharp, Scaling::Nearest, Scaling::Smooth, Scaling::Integer}) {
        // An unknown name gives an empty optional, which never equals a plain value, so a name
        // that doesn't read back fails.
        EXPECT_EQ(scalingNamed(scalingName(scaling)), scaling);
    }
    EXPECT_EQ(scalingNamed("Integer"), Scaling::Integer);
    EXPECT_EQ(scalingNamed("linear"), std::nullopt);
    EXPECT_EQ(scalingNamed(""), std::nullopt);
    EXPECT_EQ(aspectNamed("4:3"), Aspect::FourByThree);
    EXPECT_EQ(aspectNamed("SQUARE"), Aspect::Square);
    EXPECT_EQ(aspectName(Aspect::Square), "square");
    EXPECT_EQ(aspectNamed("16:9"), std::nullopt);
}

TEST(DefaultWindowSizeTest, PrefersNineSixtyBySevenTwenty) {
    EXPECT_EQ(defaultWindowSize({1920, 1040}), (PixelSize{960, 720}));
    EXPECT_EQ(defaultWindowSize({960, 720}), (PixelSize{960, 720}));
}

TEST(DefaultWindowSizeTest, ShrinksToSmallDesktops) {
    // Nine tenths of the height, 630, gives 630 * 4 / 3 = 840 across. The 300x200 desktop would
    // get 240x180 this way, but 320x240 is the floor, even though it is larger than the desktop.
    EXPECT_EQ(defaultWindowSize({1024, 700}), (PixelSize{840, 630}));
    EXPECT_EQ(defaultWindowSize({800, 600}), (PixelSize{720, 540}));
    EXPECT_EQ(defaultWindowSize({300, 200}), (PixelSize{320, 240}));
}

}  // namespace
}  // namespace qx
