/*
 * Checks the set of files that writeSnapshot leaves for a screen, and the preparation of the
 * folder they go to. Each test works in its own fresh directory, fills an Adapter, writes a
 * snapshot under a short name and reads the files back as raw bytes or as a decoded PNG. Both
 * modes give a picture and a register file; text mode adds .txt and .attr, graphics mode adds
 * .vga. The picture is compared with what renderScreen draws from the same adapter, so these tests
 * cover the writing and not the drawing.
 */
#include "hosts/headless/snapshot.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "tests/hosts/headless/png_reader.h"

namespace qx {
namespace {

std::string fileBytes(const std::filesystem::path& path) {
    // Binary mode and the length-carrying string keep zero bytes and line ends as they are. A file
    // that cannot be opened reads as an empty string, which the callers notice through their size
    // or content checks.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class SnapshotTest : public testing::Test {
  protected:
    void SetUp() override {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        dir = std::filesystem::path(testing::TempDir()) / "snapshot_test" / info->name();
        // Clears what an earlier run left, since nothing is removed after a test. An old file
        // could otherwise satisfy, or break, the checks on which files exist.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    std::filesystem::path dir;
};

TEST_F(SnapshotTest, TextScreenGivesTextAttributesRegistersAndPicture) {
    Adapter adapter;
    adapter.setMode(kTextMode);
    adapter.text[0] = TextCell{'A', 0x1F};
    adapter.text[1] = TextCell{0, 0xC7};     // character 0 shows as a blank
    adapter.text[2] = TextCell{0xC9, 0x0A};  // box corner
    adapter.text[3] = TextCell{0x01, 0x70};  // smiley
    adapter.text[kTextCellCount - 1] = TextCell{0xDB, 0xFE};
    adapter.dac[3] = DacColor{1, 2, 63};

    std::string error;
    ASSERT_TRUE(writeSnapshot(adapter, dir, "t", error)) << error;

    std::string text = fileBytes(dir / "t.txt");
    // Four cells and 76 blanks make up the 80 columns. The two symbols take 3 bytes each in UTF-8,
    // so this line is 85 bytes long.
    std::string expectedFirst = "A \u2554\u263A" + std::string(76, ' ') + "\n";
    EXPECT_EQ(text.substr(0, expectedFirst.size()), expectedFirst);
    // The 23 middle rows are 80 blanks and a line end, and the last row is 79 blanks, the block
    // and a line end: 85 + 1863 + 83 = 2031 bytes.
    EXPECT_EQ(text.size(), expectedFirst.size() + 23 * 81 + 79 + 3 + 1);  // '█' is 3 bytes
    EXPECT_EQ(text.substr(text.size() - 4), "\u2588\n");

    std::string attributes = fileBytes(dir / "t.attr");
    // Two hexadecimal digits per cell and a line end make 161 bytes a row. There are no
    // separators, so the first four cells read 1F C7 0A 70.
    ASSERT_EQ(attributes.size(), 25u * 161u);
    EXPECT_EQ(attributes.substr(0, 8), "1FC70A70");
    // Cells that were not touched keep attribute 07, light grey on black.
    EXPECT_EQ(attributes.substr(8, 4), "0707");
    EXPECT_EQ(attributes[160], '\n');
    EXPECT_EQ(attributes.substr(attributes.size() - 3), "FE\n");

    std::string dac = fileBytes(dir / "t.dac");
    ASSERT_EQ(dac.size(), 768u);
    // Register 3 starts at byte 3 * 3 = 9. The values are stored as the 6-bit numbers of the
    // registers, not widened to 8 bits as in the picture.
    EXPECT_EQ(dac.substr(9, 3), std::string("\x01\x02\x3F", 3));

    EXPECT_FALSE(std::filesystem::exists(dir / "t.vga"));
    auto picture = readPng(dir / "t.png");
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(picture->width, 720);
    EXPECT_EQ(picture->height, 400);
    RgbImage rendered;
    // A snapshot shows both blink phases lit, so the blinking block in the last cell is visible in
    // the picture.
    renderScreen(adapter, BlinkPhase{true, true}, rendered);
    EXPECT_EQ(picture->pixels, rendered.pixels);
}

TEST_F(SnapshotTest, GraphicsScreenGivesFrameBufferRegistersAndPicture) {
    Adapter adapter;
    adapter.setMode(kGraphicsMode);
    for (int i = 0; i < kFrameBufferSize; ++i)
        adapter.frameBuffer[i] = static_cast<uint8_t>(i * 7);
    adapter.dac[255] = DacColor{63, 0, 21};

    std::string error;
    ASSERT_TRUE(writeSnapshot(adapter, dir, "g", error)) << error;

    std::string vga = fileBytes(dir / "g.vga");
    ASSERT_EQ(vga.size(), 64000u);
    EXPECT_EQ(std::string(adapter.frameBuffer.begin(), adapter.frameBuffer.end()), vga);
    std::string dac = fileBytes(dir / "g.dac");
    ASSERT_EQ(dac.size(), 768u);
    // Register 255 fills the last three bytes, from 255 * 3 = 765. The explicit length is needed
    // because the zero in the middle would otherwise end the string.
    EXPECT_EQ(dac.substr(765), std::string("\x3F\x00\x15", 3));
    EXPECT_FALSE(std::filesystem::exists(dir / "g.txt"));
    EXPECT_FALSE(std::filesystem::exists(dir / "g.attr"));

    auto picture = readPng(dir / "g.png");
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(picture->width, 320);
    EXPECT_EQ(picture->height, 200);
    RgbImage rendered;
    renderScreen(adapter, BlinkPhase{}, rendered);
    EXPECT_EQ(picture->pixels, rendered.pixels);
}

TEST_F(SnapshotTest, ASnapshotReplacesTheFilesOfTheOtherModeUnderItsName) {
    Adapter adapter;
    adapter.setMode(kGraphicsMode);
    std::string error;
    ASSERT_TRUE(writeSnapshot(adapter, dir, "end", error)) << error;
    // Makes sure the .vga file was there, so that its absence after the text snapshot means it was
    // removed.
    ASSERT_TRUE(std::filesystem::exists(dir / "end.vga"));
    adapter.setMode(kTextMode);
    ASSERT_TRUE(writeSnapshot(adapter, dir, "end", error)) << error;
    EXPECT_FALSE(std::filesystem::exists(dir / "end.vga"));
    EXPECT_TRUE(std::filesystem::exists(dir / "end.txt"));
    adapter.setMode(kGraphicsMode);
    ASSERT_TRUE(writeSnapshot(adapter, dir, "end", error)) << error;
    EXPECT_FALSE(std::filesystem::exists(dir / "end.txt"));
    EXPECT_FALSE(std::filesystem::exists(dir / "end.attr"));
}

// A link in the snapshot folder named like a snapshot file is refused, as every writer
// refuses links: what it points to is never written, nor made, and the link stays.
TEST_F(SnapshotTest, LinksNamedLikeSnapshotFilesAreRefusedAndTheirTargetsKept) {
    const std::filesystem::path outside = dir / "outside";
    std::filesystem::create_directories(outside);
    std::ofstream(outside / "keep") << "keep me";
    for (const char* file : {"g.png", "g.dac", "g.vga", "t.txt", "t.attr"}) {
        SCOPED_TRACE(file);
        // Each round has its own folder holding a single link, so the refusal must come from that
        // one file and not from another of the set.
        const std::filesystem::path shots = dir / file;
        std::filesystem::create_directories(shots);
        // The link's target does not exist. A writer that followed the link would create it, which
        // the check on the .made file would catch.
        std::filesystem::create_symlink(outside / (std::string(file) + ".made"), shots / file);
        Adapter adapter;
        // The first letter picks the mode as well as the name, so the link stands where this
        // snapshot would really write a file.
        adapter.setMode(file[0] == 'g' ? kGraphicsMode : kTextMode);
        std::string error;
        EXPECT_FALSE(writeSnapshot(adapter, shots, file[0] == 'g' ? "g" : "t", error));
        EXPECT_NE(error.find("symbolic link"), std::string::npos) << error;
        // is_symlink looks at the link itself, so it holds for a link without a target and fails
        // if the link was replaced by a regular file.
        EXPECT_TRUE(std::filesystem::is_symlink(shots / file));
        EXPECT_FALSE(std::filesystem::exists(outside / (std::string(file) + ".made")));
    }
    EXPECT_EQ(fileBytes(outside / "keep"), "keep me");
}

TEST_F(SnapshotTest, ShotsFolderIsCreatedOrRefusedWithAReason) {
    // No value means success, and otherwise the value is the reason. Missing parent folders are
    // made too.
    EXPECT_EQ(prepareShotsDirectory(dir / "new" / "deeper"), std::nullopt);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "new" / "deeper"));
    EXPECT_TRUE(std::filesystem::is_empty(dir / "new" / "deeper"));  // the probe is gone

    std::ofstream(dir / "plain-file") << "x";
    // A folder cannot be made below a regular file, and the reason has to name the path that stood
    // in the way.
    auto error = prepareShotsDirectory(dir / "plain-file" / "shots");
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->find("plain-file"), std::string::npos) << *error;
    // An existing path is not enough: it must be a directory.
    EXPECT_TRUE(prepareShotsDirectory(dir / "plain-file").has_value());
}

}  // namespace
}  // namespace qx
