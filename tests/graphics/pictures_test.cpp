// The 29 built-in pictures: their PCX files, their pixels and how they draw.
#include "graphics/pictures.h"

#include <gtest/gtest.h>

#include <set>

#include "graphics/pcx.h"
#include "graphics/vga.h"
#include "pc/machine.h"
#include "tests/graphics/palette_checks.h"
#include "tests/graphics/pcx_test_support.h"
#include "tests/support/test_host.h"

namespace qx {
namespace {

using test::readStrict;
using test::StrictPicture;

// Both ends are included, and more is joined in: range(103, 110, {100, 101}) holds ten colours.
std::set<int> range(int first, int last, std::set<int> more = {}) {
    for (int n = first; n <= last; ++n)
        more.insert(n);
    return more;
}

// Reads a built-in picture through readStrict. A file that breaks the rules is recorded as a
// failure under the picture's name, and the caller gets a picture of size 0 by 0 and carries on.
StrictPicture decoded(Picture picture) {
    std::string error;
    std::optional<StrictPicture> strict = readStrict(pictureData(picture), &error);
    if (!strict) {
        // ADD_FAILURE is used because the fatal ASSERT macros only work in functions returning
        // void.
        ADD_FAILURE() << kPictureNames[static_cast<int>(picture)] << ": " << error;
        return {};
    }
    return *strict;
}

std::set<int> coloursOf(const StrictPicture& picture) {
    return {picture.pixels.begin(), picture.pixels.end()};
}

// Relies on the enum's order: the status pictures come first and StatusNoStartPos is the last of
// them.
bool isStatus(int index) {
    return index <= static_cast<int>(Picture::StatusNoStartPos);
}

TEST(BuiltInPictures, HeadersCarryTheEditorsValues) {
    for (int index = 0; index < kPictureCount; ++index) {
        SCOPED_TRACE(kPictureNames[index]);
        std::span<const uint8_t> file = pictureData(static_cast<Picture>(index));
        // Fatal, because the reads at fixed offsets below need a whole header.
        ASSERT_GE(file.size(), kPcxHeaderSize + kPcxPaletteBlockSize);
        int width = isStatus(index) ? 120 : 10;
        // The expected values are plain numbers, not the named constants, so a changed constant
        // cannot alter both sides at once.
        EXPECT_EQ(file[kPcxManufacturerOffset], 10);
        EXPECT_EQ(file[kPcxVersionOffset], 5);
        EXPECT_EQ(file[kPcxEncodingOffset], 1);
        EXPECT_EQ(file[kPcxBitsPerPixelOffset], 8);
        EXPECT_EQ(pcxWord(file, kPcxXminOffset), 0);
        EXPECT_EQ(pcxWord(file, kPcxYminOffset), 0);
        // The header holds the last column, not the width: 119 for a status picture, 9 for a
        // brick.
        EXPECT_EQ(pcxWord(file, kPcxXmaxOffset), width - 1);
        EXPECT_EQ(pcxWord(file, kPcxYmaxOffset), 9);
        EXPECT_EQ(pcxWord(file, kPcxHorizontalResolutionOffset), 320);
        EXPECT_EQ(pcxWord(file, kPcxVerticalResolutionOffset), 200);
        EXPECT_EQ(file[kPcxReservedOffset], 0);
        EXPECT_EQ(file[kPcxPlanesOffset], 1);
        EXPECT_EQ(pcxWord(file, kPcxBytesPerLineOffset), width);
        EXPECT_EQ(pcxWord(file, kPcxPaletteTypeOffset), 1);
        EXPECT_EQ(pcxWord(file, kPcxScreenWidthOffset), 320);
        EXPECT_EQ(pcxWord(file, kPcxScreenHeightOffset), 200);
    }
}

TEST(BuiltInPictures, NoRunCrossesALineEndAndThePaletteBlockFollowsThePixels) {
    for (int index = 0; index < kPictureCount; ++index) {
        std::string error;
        // The rules themselves are checked inside readStrict; the message says which one was
        // broken and, for pixel errors, in which line.
        EXPECT_TRUE(readStrict(pictureData(static_cast<Picture>(index)), &error))
            << kPictureNames[index] << ": " << error;
    }
}

TEST(BuiltInPictures, AllCarryTheReferencePalette) {
    // Only this palette is compared with the reference. The others are compared with it, which is
    // why the loop starts at 1.
    StrictPicture first = decoded(Picture::StatusEdit);
    test::expectReferencePalette(first.palette);
    for (int index = 1; index < kPictureCount; ++index)
        EXPECT_EQ(decoded(static_cast<Picture>(index)).palette, first.palette)
            << kPictureNames[index];
}

TEST(BuiltInPictures, FilesInTheBuildTreeHoldTheBuiltInBytes) {
    for (int index = 0; index < kPictureCount; ++index) {
        std::filesystem::path path = std::filesystem::path(QX_ASSETS_DIR) / "pictures" /
                                     (std::string(kPictureNames[index]) + ".pcx");
        // The comparison covers whole files, so a difference in the header, the encoding or the
        // palette fails as well as one in the pixels.
        std::span<const uint8_t> built = pictureData(static_cast<Picture>(index));
        EXPECT_EQ(test::readFileBytes(path), std::vector<uint8_t>(built.begin(), built.end()))
            << path;
    }
}

TEST(BuiltInPictures, UseTheirColoursAndNoOthers) {
    // The ground, 0, and the ten row colours that the status text test below expects.
    const std::set<int> status = {0, 7, 8, 17, 18, 19, 20, 22, 23, 24, 25};
    const std::vector<std::pair<Picture, std::set<int>>> expected = {
        {Picture::StatusEdit, status},
        {Picture::StatusSaving, status},
        {Picture::StatusStartPosition, status},
        {Picture::StatusSetDirection, status},
        {Picture::StatusExit, status},
        {Picture::StatusNoStartPos, status},
        {Picture::BrickA1, range(103, 110, {100, 101})},
        {Picture::BrickA2, range(52, 61)},
        {Picture::BrickA3, range(39, 45, {35, 36, 37})},
        {Picture::BrickA4, range(70, 79)},
        {Picture::BrickA5, range(151, 158, {148, 149})},
        {Picture::BrickA6, range(183, 191, {180})},
        {Picture::BrickA7, range(165, 174)},
        {Picture::BrickB1, range(103, 110)},
        {Picture::BrickB2, range(52, 59)},
        {Picture::BrickB3, range(39, 44, {36, 37})},
        {Picture::BrickB4, range(70, 77)},
        {Picture::BrickB5, range(151, 156, {147, 148, 149})},
        {Picture::BrickB6, range(183, 190, {180})},
        {Picture::BrickB7, range(166, 173)},
        {Picture::BrickC1, range(104, 108, {110, 255})},
        {Picture::BrickC2, range(54, 58, {61, 255})},
        {Picture::BrickC3, range(38, 43, {45, 255})},
        {Picture::BrickC4, range(73, 78, {255})},
        {Picture::BrickC5, range(150, 154, {157, 255})},
        {Picture::BrickC6, range(184, 188, {190, 255})},
        {Picture::BrickC7, range(167, 172, {255})},
        {Picture::BrickBlack, {0, 27, 28}},
        {Picture::BrickBlank, {0}},
    };
    // Catches a picture added without an entry here. It compares counts only, so an entry listed
    // twice in place of another would pass.
    ASSERT_EQ(expected.size(), static_cast<size_t>(kPictureCount));
    for (const auto& [picture, colours] : expected) {
        StrictPicture p = decoded(picture);
        EXPECT_EQ(p.width, isStatus(static_cast<int>(picture)) ? 120 : 10);
        EXPECT_EQ(p.height, 10);
        // Set equality works both ways: a colour outside the list fails, and so does a listed
        // colour that no pixel uses.
        EXPECT_EQ(coloursOf(p), colours) << kPictureNames[static_cast<int>(picture)];
    }
}

// Measures the text by its ink, meaning the pixels other than 0. Each row of letters has a single
// colour, and the first and last inked columns over all ten rows give the text's extent.
TEST(StatusPictures, TextStartsAtColumnOneAndEndsWhereTheStripExpects) {
    const std::vector<std::pair<Picture, int>> lastColumns = {
        {Picture::StatusEdit, 30},           {Picture::StatusSaving, 63},
        {Picture::StatusStartPosition, 100}, {Picture::StatusSetDirection, 117},
        {Picture::StatusExit, 30},           {Picture::StatusNoStartPos, 98},
    };
    // Indexed by row from the top, so the letters are shaded in horizontal bands, the same for
    // each status picture.
    const std::array<int, 10> rowColours = {8, 25, 24, 23, 22, 7, 20, 19, 18, 17};
    for (const auto& [picture, lastColumn] : lastColumns) {
        SCOPED_TRACE(kPictureNames[static_cast<int>(picture)]);
        StrictPicture p = decoded(picture);
        ASSERT_EQ(p.width, 120);
        // Both start outside the picture, so a picture without ink keeps 120 and -1 and fails the
        // checks after the loops.
        int firstInk = 120;
        int lastInk = -1;
        for (int y = 0; y < 10; ++y) {
            bool rowHasInk = false;
            for (int x = 0; x < 120; ++x) {
                if (p.at(x, y) == 0)
                    continue;
                EXPECT_EQ(p.at(x, y), rowColours[y]) << "at (" << x << ", " << y << ")";
                rowHasInk = true;
                firstInk = std::min(firstInk, x);
                lastInk = std::max(lastInk, x);
            }
            // Without this, an empty row would go unnoticed, since the colour check skips pixels
            // of 0.
            EXPECT_TRUE(rowHasInk) << "row " << y << " has no letters";
        }
        EXPECT_EQ(firstInk, 1);
        EXPECT_EQ(lastInk, lastColumn);
    }
}

// Set A's shades, darkest first, as the colour numbers of each brick colour.
const std::array<std::array<int, 10>, 7> kSetAShades = {{
    {110, 109, 108, 107, 106, 105, 104, 103, 101, 100},
    {61, 60, 59, 58, 57, 56, 55, 54, 53, 52},
    {45, 44, 43, 42, 41, 40, 39, 37, 36, 35},
    {79, 78, 77, 76, 75, 74, 73, 72, 71, 70},
    {158, 157, 156, 155, 154, 153, 152, 151, 149, 148},
    {191, 190, 189, 188, 187, 186, 185, 184, 183, 180},
    {174, 173, 172, 171, 170, 169, 168, 167, 166, 165},
}};

// Compares positions in kSetAShades instead of raw colours, so one set of expectations serves all
// seven bricks: 0 is the darkest shade and 9 the lightest.
TEST(SetABricks, ShadeDiagonallyAndSymmetrically) {
    // Reads the same from both ends, as the half turn requires: it maps (2, 2) to (7, 7), and both
    // have shade 1.
    const std::array<int, 10> diagonal = {0, 0, 1, 2, 3, 3, 2, 1, 0, 0};
    for (int colour = 1; colour <= 7; ++colour) {
        SCOPED_TRACE("BrickA" + std::to_string(colour));
        StrictPicture p = decoded(brickPicture(0, colour));
        // Brick colours count from 1, the table's rows from 0.
        const auto& shades = kSetAShades[colour - 1];
        // Looks the colour up because the numbers have gaps: in BrickA1, 103 is shade 7 and 101 is
        // shade 8. A colour not in the table gives -1, which matches no expected shade.
        auto shade = [&](int x, int y) {
            auto found = std::find(shades.begin(), shades.end(), p.at(x, y));
            return found == shades.end() ? -1 : static_cast<int>(found - shades.begin());
        };
        for (int i = 0; i < 10; ++i) {
            EXPECT_EQ(shade(i, 0), i) << "top row";
            EXPECT_EQ(shade(0, i), i) << "left column";
            EXPECT_EQ(shade(i, i), diagonal[i]) << "diagonal";
        }
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 10; ++x) {
                EXPECT_EQ(p.at(x, y), p.at(y, x))
                    << "mirrored about the diagonal at " << x << "," << y;
                EXPECT_EQ(p.at(x, y), p.at(9 - x, 9 - y))
                    << "turned half round at " << x << "," << y;
                // Away from the diagonal, along a row, the shade never falls.
                if (x > y) {
                    // The half where x is above y is enough, since the mirror check covers the
                    // other. It also keeps x - 1 inside the picture; the first comparison in a row
                    // is with the diagonal pixel itself.
                    EXPECT_GE(shade(x, y), shade(x - 1, y)) << x << "," << y;
                }
            }
        }
    }
}

// A frame one pixel wide surrounds an 8 by 8 face whose rows each have one colour. The checks are
// relative to the brick's own colours, and BrickB1 is then pinned to exact numbers.
TEST(SetBBricks, FrameAroundAFaceOfRowShades) {
    for (int colour = 1; colour <= 7; ++colour) {
        SCOPED_TRACE("BrickB" + std::to_string(colour));
        StrictPicture p = decoded(brickPicture(1, colour));
        std::set<int> colours = coloursOf(p);
        // A std::set is sorted, so its last element is the highest number, which within a brick
        // stands for the darkest shade.
        int darkest = *colours.rbegin();
        int lightest = *colours.begin();
        for (int row = 1; row <= 8; ++row) {
            for (int x = 1; x <= 8; ++x)
                EXPECT_EQ(p.at(x, row), p.at(1, row)) << "face row " << row;
            // The first face row has only the frame above it, so the comparison starts at row 2.
            if (row > 1) {
                EXPECT_LT(p.at(1, row), p.at(1, row - 1)) << "each face row lighter than above";
            }
        }
        EXPECT_EQ(p.at(1, 1), darkest);
        EXPECT_EQ(p.at(1, 8), lightest);
        // Four samples stand for the whole frame: the top left corner, the top and left edges, the
        // two corners where light meets shade, and the right and bottom edges.
        int corner = p.at(0, 0);
        int lit = p.at(1, 0);
        int between = p.at(9, 0);
        int shaded = p.at(9, 9);
        // Stops at 8 because the corners at the ends of these edges have colours of their own.
        for (int i = 1; i <= 8; ++i) {
            EXPECT_EQ(p.at(i, 0), lit);
            EXPECT_EQ(p.at(0, i), lit);
        }
        // Runs to 9 because the bottom right corner belongs to both shaded edges.
        for (int i = 1; i <= 9; ++i) {
            EXPECT_EQ(p.at(9, i), shaded);
            EXPECT_EQ(p.at(i, 9), shaded);
        }
        EXPECT_EQ(p.at(0, 9), between);
        // Together these three put the frame in order from light to dark; in BrickB1 that is 105,
        // 106, 108, 109.
        EXPECT_LT(corner, lit);
        EXPECT_LT(lit, between);
        EXPECT_LT(between, shaded);
    }
    StrictPicture green = decoded(Picture::BrickB1);
    EXPECT_EQ(green.at(0, 0), 105);
    EXPECT_EQ(green.at(5, 0), 106);
    EXPECT_EQ(green.at(9, 0), 108);
    EXPECT_EQ(green.at(9, 5), 109);
    // Face row 1 is 110 and row 8 is 103, one colour number lighter with each row.
    for (int row = 1; row <= 8; ++row)
        EXPECT_EQ(green.at(4, row), 111 - row);
}

// The cross is two pixels wide, in columns and rows 4 and 5. The other 64 pixels are 255, which
// drawing leaves out.
TEST(SetCBricks, CrossOnATransparentGround) {
    for (int colour = 1; colour <= 7; ++colour) {
        SCOPED_TRACE("BrickC" + std::to_string(colour));
        StrictPicture p = decoded(brickPicture(2, colour));
        std::set<int> colours = coloursOf(p);
        // Must go before the darkest colour is taken, since 255 would otherwise be the highest
        // number.
        colours.erase(255);
        int darkest = *colours.rbegin();
        int lightest = *colours.begin();
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 10; ++x) {
                bool onCross = x == 4 || x == 5 || y == 4 || y == 5;
                // Comparing the two conditions checks both directions: ground pixels must be 255
                // and cross pixels must not be.
                EXPECT_EQ(p.at(x, y) == 255, !onCross) << x << "," << y;
                EXPECT_EQ(p.at(x, y), p.at(y, x)) << "mirrored about the diagonal";
            }
        }
        // Three of the four middle pixels share this colour; the fourth, at (5, 5), belongs to the
        // dark halves of both bars.
        int centre = p.at(4, 4);
        EXPECT_EQ(p.at(5, 4), centre);
        EXPECT_EQ(p.at(4, 5), centre);
        EXPECT_EQ(p.at(5, 5), darkest);
        for (int i = 0; i < 10; ++i) {
            // At 4 both positions fall on middle pixels, which have the centre colour and not the
            // darkest.
            if (i != 4) {
                EXPECT_EQ(p.at(i, 5), darkest) << "lower half of the bar";
                EXPECT_EQ(p.at(5, i), darkest) << "right half of the bar";
            }
        }
        EXPECT_EQ(p.at(0, 4), lightest);
        EXPECT_EQ(p.at(9, 4), lightest);
        // Walks inwards from both ends at once: i = 1 compares column 1 with 0 and column 8 with
        // 9, i = 3 compares 3 with 2 and 6 with 7.
        for (int i = 1; i <= 3; ++i) {
            EXPECT_GT(p.at(i, 4), p.at(i - 1, 4)) << "darker towards the centre from the left";
            EXPECT_GT(p.at(9 - i, 4), p.at(10 - i, 4)) << "and from the right";
        }
        EXPECT_GT(centre, p.at(3, 4));
        EXPECT_GT(centre, p.at(6, 4));
    }
    StrictPicture green = decoded(Picture::BrickC1);
    // Rises to the centre colour 108 in columns 4 and 5 and falls again, while the dark half below
    // is 110.
    const std::array<int, 10> row4 = {104, 105, 106, 107, 108, 108, 107, 106, 105, 104};
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(green.at(x, 4), row4[x]);
    EXPECT_EQ(green.at(5, 5), 110);
}

TEST(BlackAndBlankBricks, PixelForPixel) {
    StrictPicture black = decoded(Picture::BrickBlack);
    StrictPicture blank = decoded(Picture::BrickBlank);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            int want = 0;
            // The top and left edges are tested first, so the corners at (9, 0) and (0, 9) are 27
            // and not 28.
            if (y == 0 || x == 0)
                want = 27;
            else if (x == 9 || y == 9)
                want = 28;
            EXPECT_EQ(black.at(x, y), want) << x << "," << y;
            EXPECT_EQ(blank.at(x, y), 0);
        }
    }
}

// Sets count from 0 and colours from 1. Checking the first and last colour of a set shows an
// offset that is wrong by one.
TEST(BrickPicture, NamesEachSetAndColour) {
    EXPECT_EQ(brickPicture(0, 1), Picture::BrickA1);
    EXPECT_EQ(brickPicture(0, 7), Picture::BrickA7);
    EXPECT_EQ(brickPicture(1, 1), Picture::BrickB1);
    EXPECT_EQ(brickPicture(1, 7), Picture::BrickB7);
    EXPECT_EQ(brickPicture(2, 4), Picture::BrickC4);
    EXPECT_EQ(brickPicture(2, 7), Picture::BrickC7);
}

// Gives each test a fresh machine already in graphics mode, and reads results straight from the
// adapter's frame buffer, 320 bytes to a row.
class DrawPicture : public ::testing::Test {
  protected:
    DrawPicture() { vga.enterGraphicsMode(); }
    uint8_t pixel(int x, int y) const { return machine.adapter.frameBuffer[y * 320 + x]; }

    // The order matters: members are built from top to bottom, machine takes host, and vga takes
    // machine.
    test::TestHost host;
    Machine machine{host, {}, "."};
    Vga vga{machine};
};

TEST_F(DrawPicture, SetCOverSetALeavesTheCornersOfSetA) {
    drawPicture(vga, Picture::BrickA3, 15, 10);
    // Has to be a copy, because the second draw changes the frame buffer it is compared with.
    auto before = machine.adapter.frameBuffer;
    drawPicture(vga, Picture::BrickC5, 15, 10);
    StrictPicture cross = decoded(Picture::BrickC5);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            // Where the cross is 255, the brick drawn first must still show; elsewhere the cross
            // replaces it.
            uint8_t want = cross.at(x, y) == 255 ? before[(10 + y) * 320 + 15 + x] : cross.at(x, y);
            EXPECT_EQ(pixel(15 + x, 10 + y), want) << x << "," << y;
        }
    }
}

// Colour 0 is drawn like any other and is not transparent, so a blank brick erases what was there.
TEST_F(DrawPicture, BlankClearsItsSquareAndNothingElse) {
    machine.adapter.frameBuffer.fill(42);
    drawPicture(vga, Picture::BrickBlank, 29, 185);
    // The window takes in a margin around the square, which covers columns 29 to 38 and rows 185
    // to 194, so drawing a pixel too far on any side shows up.
    for (int y = 180; y < 200; ++y) {
        for (int x = 20; x < 50; ++x) {
            bool inside = x >= 29 && x < 39 && y >= 185 && y < 195;
            EXPECT_EQ(pixel(x, y), inside ? 0 : 42) << x << "," << y;
        }
    }
}

// The first text reaches column 117 and the second only column 30, so the second picture's 0
// pixels have to wipe out the rest.
TEST_F(DrawPicture, StatusPictureCoversTheOneBefore) {
    drawPicture(vga, Picture::StatusSetDirection, 150, 185);
    drawPicture(vga, Picture::StatusEdit, 150, 185);
    StrictPicture edit = decoded(Picture::StatusEdit);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 120; ++x)
            ASSERT_EQ(pixel(150 + x, 185 + y), edit.at(x, y)) << x << "," << y;
}

TEST_F(DrawPicture, KeepsTheColoursAndTellsTheHost) {
    // A palette unlike the pictures' own, so loading a picture's palette while drawing would be
    // noticed. Components stay within 0 to 63: entry 70 has red 6 and blue 57.
    Palette odd{};
    for (int i = 0; i < 256; ++i)
        odd[i] = {static_cast<uint8_t>(i % 64), 0, static_cast<uint8_t>(63 - i % 64)};
    machine.adapter.loadDacBlock(0, 256, odd.data());
    // Read after the palette is loaded, so that an increase can only come from the drawing.
    uint64_t changes = machine.adapter.changeCount;
    drawPicture(vga, Picture::BrickB2, 100, 100);
    EXPECT_EQ(machine.adapter.dac, odd);
    EXPECT_GT(machine.adapter.changeCount, changes);
    // Shows that the brick was really drawn, since an untouched palette alone would also result
    // from drawing nothing.
    EXPECT_EQ(pixel(100, 100), decoded(Picture::BrickB2).at(0, 0));
}

}  // namespace
}  // namespace qx
