/*
 * Checks three linked steps: picking the nearest palette entry for an RGB colour, reading colour
 * capabilities from compiled terminfo entries, and choosing a colour depth from both COLORTERM and
 * terminfo. The parser tests take their bytes from fixture(), while the tests that look entries up
 * by name point TERMINFO at a folder. That variable belongs to the whole process, so both tests
 * that set it unset it at their end.
 */
#include "hosts/terminal/terminal_colors.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "hosts/terminal/terminfo.h"

namespace qx {
namespace {

TEST(TerminalColorsTest, NearestOfTheFixed256Colours) {
    EXPECT_EQ(nearestPalette256(0, 0, 0), 16);
    EXPECT_EQ(nearestPalette256(255, 255, 255), 231);
    EXPECT_EQ(nearestPalette256(0, 0, 170), 19);       // blue: cube level 135 is nearest
    // 130 is 16 + 3*36 + 1*6 + 0, the cube entry 175,95,0.
    EXPECT_EQ(nearestPalette256(170, 85, 0), 130);     // brown
    EXPECT_EQ(nearestPalette256(128, 128, 128), 244);  // a grey of the grey ramp
    EXPECT_EQ(nearestPalette256(85, 85, 255), 63);
    for (int index = 16; index < 256; ++index) {
        uint32_t rgb = palette256Rgb(static_cast<uint8_t>(index));
        uint8_t again = nearestPalette256(rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF);
        // An exact palette colour has distance zero to itself, so it must survive the round trip.
        // Comparing colours instead of indexes would also accept another index with the same RGB.
        EXPECT_EQ(palette256Rgb(again), rgb) << index;
    }
}

TEST(TerminalColorsTest, AFadeChangesThe256ColourChoiceStepByStep) {
    // Fading light grey to black passes through several colours, not one jump.
    int changes = 0;
    uint8_t last = nearestPalette256(170, 170, 170);
    // Runs 170, 166 and so on down to 2, which is 43 levels. The first one equals the starting
    // value and so never counts as a change.
    for (int level = 170; level >= 0; level -= 4) {
        uint8_t now = nearestPalette256(level, level, level);
        if (now != last)
            ++changes;
        last = now;
    }
    EXPECT_GE(changes, 10);
}

// Terminfo folders group entries by first letter, hence "q". A file that cannot be opened gives an
// empty string.
std::string fixture(const std::string& name) {
    std::ifstream file(std::string(QX_TEST_FIXTURES) + "/terminfo/q/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

TEST(TerminfoTest, ReadsTheColourCapabilities) {
    TerminfoColors rgb = parseTerminfoColors(fixture("qx-rgb"));  // 32-bit numbers
    EXPECT_TRUE(rgb.directColor);
    EXPECT_EQ(rgb.colors, 1 << 24);
    TerminfoColors tc = parseTerminfoColors(fixture("qx-tc"));
    // Direct colour is reported apart from the colour count: this entry has it with only 256
    // colours.
    EXPECT_TRUE(tc.directColor);
    EXPECT_EQ(tc.colors, 256);
    TerminfoColors plain = parseTerminfoColors(fixture("qx-256"));
    EXPECT_FALSE(plain.directColor);
    EXPECT_EQ(plain.colors, 256);
    EXPECT_FALSE(parseTerminfoColors(fixture("qx-tc-off")).directColor);
}

TEST(TerminfoTest, AMalformedEntryGivesNothing) {
    std::string entry = fixture("qx-rgb");
    for (size_t length = 0; length < entry.size(); ++length) {
        TerminfoColors cut = parseTerminfoColors(entry.substr(0, length));
        // A cut entry may still yield a number, so only the upper bound is checked for each
        // prefix.
        EXPECT_LE(cut.colors, 1 << 24);
    }
    EXPECT_EQ(parseTerminfoColors("not a terminfo entry").colors, 0);
}

TEST(TerminalColorsTest, DetectsTheDepthFromColortermAndTerminfo) {
    setenv("TERMINFO", (std::string(QX_TEST_FIXTURES) + "/terminfo").c_str(), 1);
    EXPECT_EQ(detectColorDepth("truecolor", ""), ColorDepth::TrueColor);
    // COLORTERM wins: the same entry without it gives Palette256 below.
    EXPECT_EQ(detectColorDepth("24bit", "qx-256"), ColorDepth::TrueColor);
    EXPECT_EQ(detectColorDepth("", "qx-rgb"), ColorDepth::TrueColor);
    EXPECT_EQ(detectColorDepth("", "qx-tc"), ColorDepth::TrueColor);
    EXPECT_EQ(detectColorDepth("", "qx-256"), ColorDepth::Palette256);
    EXPECT_EQ(detectColorDepth("", "no-such-terminal"), ColorDepth::Palette256);
    // The plain name qx-rgb gives TrueColor, so this result shows that a name with a path in it
    // does not reach that entry.
    EXPECT_EQ(detectColorDepth("", "../q/qx-rgb"), ColorDepth::Palette256);
    unsetenv("TERMINFO");
}

// A terminfo folder of the tests' own, with entries that are not what they seem.
TEST(TerminfoTest, EntriesThatAreNoOrdinaryFilesOfSensibleSizeAreIgnored) {
    // mkdtemp writes the final name into this array, so it cannot be a string literal.
    char pattern[] = "/tmp/qx-terminfo-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path folder = pattern;
    std::filesystem::create_directory(folder / "q");
    std::filesystem::copy_file(std::string(QX_TEST_FIXTURES) + "/terminfo/q/qx-rgb",
                               folder / "q" / "qx-rgb");
    ASSERT_EQ(mkfifo((folder / "q" / "qx-fifo").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", folder / "q" / "qx-zero");
    // An entry past 1 MiB is too big to be one.
    { std::ofstream huge(folder / "q" / "qx-huge", std::ios::binary); }
    // One byte over the limit. The braces above closed the stream first, so the file exists and
    // nothing is left to be written.
    std::filesystem::resize_file(folder / "q" / "qx-huge", (1 << 20) + 1);
    setenv("TERMINFO", folder.c_str(), 1);
    alarm(20);  // a reader that waits for a writer, or reads forever, fails here
    // The genuine entry proves that the folder is searched, so the zeros below do not come from a
    // wrong path.
    EXPECT_TRUE(readTerminfoColors("qx-rgb").directColor);
    for (const char* name : {"qx-fifo", "qx-zero", "qx-huge"}) {
        TerminfoColors colors = readTerminfoColors(name);
        EXPECT_EQ(colors.colors, 0) << name;
        EXPECT_FALSE(colors.directColor) << name;
    }
    // Cancels the pending alarm, which would otherwise end the process during a later test.
    alarm(0);
    unsetenv("TERMINFO");
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace qx
