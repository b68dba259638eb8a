/*
 * Checks the PNG writer by writing a small picture twice and decoding it with the test reader, and
 * by writing to a path that can't exist.
 */
#include "hosts/common/png_writer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "tests/hosts/headless/png_reader.h"

namespace qx {
namespace {

std::string fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(PngWriter, WritesPixelsThatReadBackTheSameAndTheSameBytesEveryTime) {
    RgbImage image;
    image.width = 7;
    image.height = 3;
    // 63 bytes, three for each pixel. The values wrap at 256, so index 24 gives 264 - 256 = 8.
    for (int i = 0; i < 7 * 3 * 3; ++i)
        image.pixels.push_back(static_cast<uint8_t>(i * 11));
    auto dir = std::filesystem::path(testing::TempDir()) / "png_writer_test";
    std::filesystem::create_directories(dir);

    std::string error;
    ASSERT_TRUE(writePng(dir / "a.png", image, error)) << error;
    ASSERT_TRUE(writePng(dir / "b.png", image, error)) << error;

    auto decoded = readPng(dir / "a.png");
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->width, 7);
    EXPECT_EQ(decoded->height, 3);
    EXPECT_EQ(decoded->pixels, image.pixels);
    // Nothing that changes between calls, such as the time, may get into the file.
    EXPECT_EQ(fileBytes(dir / "a.png"), fileBytes(dir / "b.png"));
}

TEST(PngWriter, ReportsAFileThatCannotBeCreated) {
    RgbImage image{1, 1, {1, 2, 3}};
    std::string error;
    EXPECT_FALSE(writePng("/nonexistent-folder/x.png", image, error));
    // A failed write must also explain itself in the error string.
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace qx
