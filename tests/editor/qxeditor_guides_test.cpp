// What a headless run of qxeditor writes of the guides when asked (QX_GUIDES): beside each
// graphics snapshot a picture three times as large with the guides over it, and the
// snapshots themselves the PC's screen still.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "hosts/common/screen_render.h"
#include "tests/editor/editor_test_support.h"
#include "tests/hosts/headless/png_reader.h"
#include "tests/support/program_run.h"

namespace qx {
namespace {

using test::TempFolder;

constexpr int kScale = 3;
constexpr Rgb kYellow{255, 255, 0};
constexpr Rgb kCyan{0, 255, 255};
constexpr Rgb kWhite{255, 255, 255};

Rgb pixelAt(const RgbImage& image, int x, int y) {
    const size_t at = (static_cast<size_t>(y) * image.width + x) * 3;
    return Rgb{image.pixels[at], image.pixels[at + 1], image.pixels[at + 2]};
}

class QxeditorGuidesTest : public testing::Test {
  protected:
    QxeditorGuidesTest() { test::installBackground(work.path()); }

    // A new session of LEVEL.QX each time.
    test::ProgramResult run(const std::string& keys, const std::string& guides) {
        std::filesystem::remove(work / "LEVEL.QX");
        test::writeFile(aux / "keys.txt", keys);
        std::vector<std::string> environment = {"QX_VIDEO=headless",
                                                "QX_KEYS=" + (aux / "keys.txt").string(),
                                                "QX_SHOTS=" + (aux / "shots").string()};
        if (!guides.empty())
            environment.push_back("QX_GUIDES=" + guides);
        return test::runProgram("qxeditor", {"level"}, work.path(), aux.path(), environment);
    }

    std::filesystem::path shot(const std::string& file) const { return aux / "shots" / file; }

    TempFolder work{"qxguides-"};
    TempFolder aux{"qxguides-"};
};

TEST_F(QxeditorGuidesTest, EachGraphicsSnapshotGetsItsGuidesWhenAskedFor) {
    // Player 1 at (40, 30) facing south, player 2 at (100, 60) facing north, the cursor on
    // the cell (65, 80) in Edit mode; then player 1's start being placed at (66, 81).
    const std::string keys =
        "<Shot help><Enter><Right*2><Down*2>!<Right*5><Space>s\"<Right*65><Down*30><Space>n"
        "<Left*3><Down*2><Shot edit>!<Right><Down><Shot placing>";
    ASSERT_EQ(run(keys, "yes").exitCode, 255);
    EXPECT_FALSE(std::filesystem::exists(shot("help.guides.png"))) << "none over text";

    const std::optional<RgbImage> screen = readPng(shot("edit.png"));
    const std::optional<RgbImage> guided = readPng(shot("edit.guides.png"));
    ASSERT_TRUE(screen && guided);
    ASSERT_EQ(guided->width, 320 * kScale);
    ASSERT_EQ(guided->height, 200 * kScale);
    auto big = [&](int x, int y, int dx = 1, int dy = 1) {
        return pixelAt(*guided, x * kScale + dx, y * kScale + dy);
    };
    // The cursor's cell, outlined just outside its sides.
    EXPECT_EQ(big(65, 85, -1, 0), kYellow);
    EXPECT_EQ(big(75, 85, 0, 0), kYellow);
    EXPECT_EQ(big(70, 80, 0, -1), kYellow);
    EXPECT_EQ(big(70, 90, 0, 0), kYellow);
    // The arrows from the start positions, south and north, in the players' colours.
    for (int k = 1; k <= 6; ++k) {
        EXPECT_EQ(big(40, 30 + k), kCyan) << k;
        EXPECT_EQ(big(100, 60 - k), kWhite) << k;
    }
    // Away from them, the PC's picture three times as large.
    for (int y = 100; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            ASSERT_EQ(big(x, y, 2, 2), pixelAt(*screen, x, y)) << x << "," << y;
        }
    }

    // Placing player 1: the pixel ringed in player 1's colour, the cell no longer outlined.
    const std::optional<RgbImage> placing = readPng(shot("placing.guides.png"));
    ASSERT_TRUE(placing);
    EXPECT_EQ(pixelAt(*placing, 66 * kScale - 1, 81 * kScale + 1), kCyan);
    EXPECT_EQ(pixelAt(*placing, 67 * kScale, 81 * kScale + 1), kCyan);
    EXPECT_NE(pixelAt(*placing, 65 * kScale - 1, 85 * kScale), kYellow);
}

TEST_F(QxeditorGuidesTest, TheSnapshotsStayThePcsScreenAndNoGuidesAreWrittenUnasked) {
    const std::string keys = "<Enter>!<Space>e<Right><Shot edit>";
    ASSERT_EQ(run(keys, "grid").exitCode, 255);
    const std::string withGuides = test::readFile(shot("edit.vga"));
    const std::string pngWithGuides = test::readFile(shot("edit.png"));
    ASSERT_TRUE(std::filesystem::exists(shot("edit.guides.png")));

    std::filesystem::remove_all(aux / "shots");
    ASSERT_EQ(run(keys, "").exitCode, 255);
    EXPECT_EQ(test::readFile(shot("edit.vga")), withGuides);
    EXPECT_EQ(test::readFile(shot("edit.png")), pngWithGuides);
    EXPECT_FALSE(std::filesystem::exists(shot("edit.guides.png")));

    const test::ProgramResult refused = run(keys, "maybe");
    EXPECT_EQ(refused.exitCode, 254);
    EXPECT_EQ(refused.err, "qxeditor: QX_GUIDES is \"maybe\"; it must be yes, no or grid\n");
}

}  // namespace
}  // namespace qx
