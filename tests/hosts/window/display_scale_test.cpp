#include "hosts/window/display_scale.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace qx {
namespace {

// The default window is 960x720 to the eye on a screen of any scale, in its real pixels,
// capped by the usable area as at 100 %; a remembered size is the window's own and stays.
TEST(ScaledOpeningGeometryTest, TheDefaultSizeIsInTheScreensRealPixels) {
    struct Case {
        PixelRect usable;
        double scale;
        PixelSize expected;
    };
    const Case cases[] = {
        {{0, 0, 1920, 1040}, 1.0, {960, 720}},
        {{0, 0, 3840, 2100}, 2.0, {1920, 1440}},
        {{0, 0, 2880, 1800}, 1.5, {1440, 1080}},
        // 640x512 to the eye: nine tenths of it, 4:3, 576x432, twice.
        {{0, 0, 1280, 1024}, 2.0, {1152, 864}},
        // 1280x693 to the eye leaves no room for 960x720: 830x623 of it, at 150 %.
        {{0, 0, 1920, 1040}, 1.5, {1245, 935}},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(scaledOpeningGeometry({}, {test.usable}, test.scale),
                  (OpeningGeometry{test.expected, std::nullopt}))
            << test.usable.width << "x" << test.usable.height << " at " << test.scale;
    }
    WindowSettings remembered;
    remembered.size = PixelSize{1000, 700};
    EXPECT_EQ(scaledOpeningGeometry(remembered, {{0, 0, 3840, 2100}}, 2.0).size,
              (PixelSize{1000, 700}));
}

}  // namespace
}  // namespace qx
