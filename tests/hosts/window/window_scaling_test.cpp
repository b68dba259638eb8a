// The scaling modes in a real window on a private X server, with each renderer, at the
// window sizes people use: screenshots of a pattern whose colours tell which source row
// and column each window pixel shows (scaling_pattern), checked for what each mode
// promises.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <sstream>
#include <thread>

#include "hosts/window/picture_geometry.h"
#include "tests/hosts/window/window_e2e_fixture.h"

namespace qx::xtest {
namespace {

const std::filesystem::path kPattern = std::filesystem::path(QX_BIN_DIR) / "scaling_pattern";

constexpr PixelSize kSource{320, 200};
// The pattern's 6-bit levels 0, 32 and 63 as the window shows them, and its blue.
constexpr std::array<int, 3> kLevels{0, 130, 255};
constexpr int kBlue = 81;

// How far a sharp band's edge may be from where the scale puts it: filtering rounds the
// blended pixel's colour, and the enlargement's linear step adds its own small error.
constexpr double kEdgeTolerance = 0.3;

constexpr PixelSize kSizes[] = {{960, 720}, {1024, 768}, {1366, 768}, {1920, 1080}};

// Which of the pattern's levels a value is, or -1 for a blend.
int levelOf(int value) {
    auto at = std::find(kLevels.begin(), kLevels.end(), value);
    return at == kLevels.end() ? -1 : static_cast<int>(at - kLevels.begin());
}

// One line of window pixels across the picture (a column's greens or a row's reds), read
// as the source lines it shows: runs of one level, and the blends between them.
struct Band {
    int level = 0;
    int start = 0;
    int length = 0;
    // Where the band begins, to a fraction of a pixel: a blended pixel before it counts
    // for the band as much as it shows the band's level.
    double edge = 0;
};

struct Scan {
    std::vector<Band> bands;
    std::vector<int> blendRuns;  // lengths of the runs of blended pixels between bands
    int blended = 0;             // blended pixels in all
    int largestStep = 0;         // the largest difference between neighbouring pixels
};

Scan scan(const std::vector<int>& values) {
    Scan out;
    int blend = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            out.largestStep = std::max(out.largestStep, std::abs(values[i] - values[i - 1]));
        int level = levelOf(values[i]);
        if (level < 0) {
            ++blend;
            ++out.blended;
            continue;
        }
        if (blend > 0 || out.bands.empty() || out.bands.back().level != level) {
            double edge = static_cast<double>(i);
            if (!out.bands.empty()) {
                out.blendRuns.push_back(blend);
                if (blend == 1) {
                    double before = kLevels[static_cast<size_t>(out.bands.back().level)];
                    double share =
                        (values[i - 1] - before) / (kLevels[static_cast<size_t>(level)] - before);
                    edge -= std::clamp(share, 0.0, 1.0);
                }
            }
            out.bands.push_back({level, static_cast<int>(i), 0, out.bands.empty() ? 0.0 : edge});
        }
        ++out.bands.back().length;
        blend = 0;
    }
    return out;
}

// What the mode promises for one direction: count source lines of factor window pixels
// each (factor need not be whole).
std::string checkDirection(const std::vector<int>& values, int count, Scaling scaling,
                           double factor) {
    Scan s = scan(values);
    std::ostringstream why;
    if (scaling == Scaling::Smooth) {
        // Soft all the way: no hard edge from one level to another, and blends at least
        // at every boundary between source lines.
        int hardest = kLevels[2] - kLevels[0];
        if (s.largestStep * 4 > hardest * 3)
            why << "a step of " << s.largestStep << " between neighbouring pixels; ";
        if (factor >= 2 && s.blended < count - 1)
            why << "only " << s.blended << " blended pixels; ";
        return why.str();
    }
    if (static_cast<int>(s.bands.size()) != count) {
        why << s.bands.size() << " bands instead of " << count << "; ";
        return why.str();
    }
    for (int i = 0; i < count; ++i) {
        const Band& band = s.bands[static_cast<size_t>(i)];
        if (band.level != i % 3) {
            why << "band " << i << " shows level " << band.level << "; ";
            return why.str();
        }
        double idealStart = i * factor;
        switch (scaling) {
            case Scaling::Integer:
                if (band.length != static_cast<int>(factor) ||
                    band.start != static_cast<int>(idealStart))
                    why << "band " << i << " is " << band.length << " at " << band.start << "; ";
                break;
            case Scaling::Nearest:
                if (band.length < std::floor(factor) || band.length > std::ceil(factor))
                    why << "band " << i << " is " << band.length << " long; ";
                break;
            case Scaling::Sharp: {
                // Equal bands: their edges, counting the blended pixel between two bands
                // by its shares, where the picture's scale puts them.
                double end = i + 1 < count ? s.bands[static_cast<size_t>(i) + 1].edge
                                           : static_cast<double>(values.size());
                double height = end - band.edge;
                if (std::abs(band.edge - idealStart) > kEdgeTolerance ||
                    std::abs(height - factor) > kEdgeTolerance)
                    why << "band " << i << " is " << height << " high at " << band.edge
                        << " (ideal " << factor << " at " << idealStart << "); ";
                break;
            }
            case Scaling::Smooth:
                break;
        }
        if (why.tellp() > 0)
            return why.str();
    }
    bool anyBlend = std::any_of(s.blendRuns.begin(), s.blendRuns.end(), [](int n) { return n; });
    int widest =
        s.blendRuns.empty() ? 0 : *std::max_element(s.blendRuns.begin(), s.blendRuns.end());
    if (scaling != Scaling::Sharp && anyBlend)
        why << "blended pixels where there should be none; ";
    if (widest > 1)
        why << "a blend " << widest << " pixels wide; ";
    return why.str();
}

// Every property of the window's picture at one size; empty when all hold.
std::string checkPicture(const RgbImage& shot, Scaling scaling) {
    auto pixel = [&](int x, int y) {
        return &shot.pixels[(static_cast<size_t>(y) * shot.width + x) * 3];
    };
    PixelRect rect =
        placePicture({shot.width, shot.height}, kSource, scaling, Aspect::FourByThree).rect;
    std::ostringstream why;
    // The border (colour 0, black) around the picture, the pattern's blue inside it.
    for (int y = 0; y < shot.height; y += 7) {
        for (int x = 0; x < shot.width; x += 5) {
            bool inside =
                x >= rect.x && x < rect.x + rect.width && y >= rect.y && y < rect.y + rect.height;
            const uint8_t* p = pixel(x, y);
            if (!inside && (p[0] | p[1] | p[2]) != 0) {
                why << "border pixel (" << x << "," << y << ") is not black; ";
                return why.str();
            }
            if (inside && p[2] != kBlue) {
                why << "pixel (" << x << "," << y << ") has blue " << int{p[2]} << "; ";
                return why.str();
            }
        }
    }
    // Every column's greens give the rows; every row's reds give the columns. Three of
    // each, spread over the picture, stand for all.
    for (int i = 1; i <= 3; ++i) {
        int x = rect.x + rect.width * i / 4;
        std::vector<int> greens;
        for (int y = rect.y; y < rect.y + rect.height; ++y)
            greens.push_back(pixel(x, y)[1]);
        std::string rows = checkDirection(greens, kSource.height, scaling,
                                          static_cast<double>(rect.height) / kSource.height);
        if (!rows.empty())
            return "rows at x=" + std::to_string(x) + ": " + rows;
        int y = rect.y + rect.height * i / 4;
        std::vector<int> reds;
        for (int xx = rect.x; xx < rect.x + rect.width; ++xx)
            reds.push_back(pixel(xx, y)[0]);
        std::string columns = checkDirection(reds, kSource.width, scaling,
                                             static_cast<double>(rect.width) / kSource.width);
        if (!columns.empty())
            return "columns at y=" + std::to_string(y) + ": " + columns;
    }
    return {};
}

struct ScalingCase {
    const char* renderer;
    Scaling scaling;
};

std::string caseName(const testing::TestParamInfo<ScalingCase>& info) {
    return std::string(info.param.renderer) + "_" + std::string(scalingName(info.param.scaling));
}

class ScalingWindowTest : public WindowE2eTest, public testing::WithParamInterface<ScalingCase> {
  protected:
    ScalingWindowTest() : WindowE2eTest(false, "1920x1080") {}
};

TEST_P(ScalingWindowTest, ThePictureIsScaledAsTheModeSays) {
    const ScalingCase& c = GetParam();
    WindowProgram program(kPattern, {}, windowFolder(), display(),
                          {"QX_SCALING=" + std::string(scalingName(c.scaling)),
                           "SDL_RENDER_DRIVER=" + std::string(c.renderer)});
    ASSERT_TRUE(program.waitForWindow("scaling_pattern")) << program.standardError();
    // In the corner, so that the largest size is all on the screen for the screenshots.
    ASSERT_EQ(runTool({"xdotool", "windowmove", "--sync", program.windowId(), "0", "0"}, display())
                  .exitCode,
              0);
    for (PixelSize size : kSizes) {
        ASSERT_EQ(runTool({"xdotool", "windowsize", "--sync", program.windowId(),
                           std::to_string(size.width), std::to_string(size.height)},
                          display())
                      .exitCode,
                  0);
        // The host draws the new size at its next frame; a shot may come before it.
        std::string why = "no screenshot";
        std::optional<RgbImage> shot;
        for (int attempt = 0; attempt < 40 && !why.empty(); ++attempt) {
            shot = program.screenshot();
            if (shot && shot->width == size.width && shot->height == size.height)
                why = checkPicture(*shot, c.scaling);
            if (!why.empty())
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (!why.empty() && shot) {
            std::filesystem::path kept = windowFolder() / (std::to_string(size.width) + "x" +
                                                           std::to_string(size.height) + ".png");
            std::string error;
            writePng(kept, *shot, error);
            ADD_FAILURE() << size.width << "x" << size.height << ": " << why << "(picture in "
                          << kept << ")";
        }
    }
    ASSERT_TRUE(program.pressKeys({"q"}));
    EXPECT_EQ(program.waitForExit(), 0) << program.standardError();
}

INSTANTIATE_TEST_SUITE_P(Modes, ScalingWindowTest,
                         testing::Values(ScalingCase{"opengl", Scaling::Sharp},
                                         ScalingCase{"opengl", Scaling::Nearest},
                                         ScalingCase{"opengl", Scaling::Smooth},
                                         ScalingCase{"opengl", Scaling::Integer},
                                         ScalingCase{"software", Scaling::Sharp},
                                         ScalingCase{"software", Scaling::Nearest},
                                         ScalingCase{"software", Scaling::Smooth},
                                         ScalingCase{"software", Scaling::Integer}),
                         caseName);

}  // namespace
}  // namespace qx::xtest
