/*
 * Checks that saving a screenshot picks the lowest unused number, writes a PNG that reads back
 * pixel for pixel, and leaves what is already in the folder alone. Each test starts with an empty
 * folder of its own and the same small image.
 */
#include "hosts/window/screenshot.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "tests/hosts/headless/png_reader.h"

namespace qx {
namespace {

class ScreenshotTest : public testing::Test {
  protected:
    void SetUp() override {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        folder = std::filesystem::path(testing::TempDir()) / "screenshot_test" / info->name();
        // Files left by an earlier run would occupy numbers and shift the expected names.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        image.width = 3;
        image.height = 2;
        // Three bytes a pixel, row by row: 3 * 2 * 3 = 18 values, all rows without padding.
        image.pixels = {255, 0, 0, 0, 255, 0, 0, 0, 255, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    }

    std::string bytes(const std::string& name) {
        std::ifstream in(folder / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::filesystem::path folder;
    RgbImage image;
};

// Anything under a number, a link (even to nothing) or a folder too, keeps it; nothing a link
// leads to is written.
TEST_F(ScreenshotTest, TakesTheFirstFreeNumberAndReplacesNothing) {
    std::ofstream(folder / "qxshot-001.png") << "someone's file";
    std::ofstream(folder / "qxshot-003.png") << "another";
    std::ofstream(folder / "victim") << "the victim's";
    std::filesystem::create_symlink("victim", folder / "qxshot-005.png");
    std::filesystem::create_symlink("nothing", folder / "qxshot-006.png");
    std::filesystem::create_directory(folder / "qxshot-007.png");
    std::string error;
    // Numbers 1, 3, 5, 6 and 7 are taken, and each save occupies its own number for the next call,
    // which leaves 2, 4 and then 8.
    for (const char* expected : {"qxshot-002.png", "qxshot-004.png", "qxshot-008.png"}) {
        auto path = saveScreenshot(folder, image, error);
        ASSERT_TRUE(path) << error;
        EXPECT_EQ(path->filename(), expected);
        auto back = readPng(*path);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->width, 3);
        EXPECT_EQ(back->height, 2);
        EXPECT_EQ(back->pixels, image.pixels);
    }
    EXPECT_EQ(bytes("qxshot-001.png"), "someone's file");
    EXPECT_EQ(bytes("qxshot-003.png"), "another");
    EXPECT_EQ(bytes("victim"), "the victim's");
    // Writing through the dangling link would have created this file.
    EXPECT_FALSE(std::filesystem::exists(folder / "nothing"));
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "qxshot-006.png"));
}

TEST_F(ScreenshotTest, AFolderThatCannotBeWrittenGivesTheReason) {
    std::string error;
    EXPECT_FALSE(saveScreenshot(folder / "missing", image, error));
    EXPECT_NE(error.find("qxshot-001.png"), std::string::npos) << error;
    // The folder asked for must not be created on the way to failing, or it would show up here.
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

}  // namespace
}  // namespace qx
