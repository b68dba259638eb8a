/*
 * Checks, without opening a window, how window settings are read from text, overridden by
 * environment variables, written back and turned into an opening size and place. Text goes through
 * SettingsFile::parse into a WindowSettings, and a changed copy given to withRemembered comes back
 * as file text, which the tests parse again or compare exactly. Complaints about input collect in
 * a vector the caller passes in, while saving reports failure by its result and an error string.
 * The environment tests change variables of the whole process, so the order in which they set,
 * read and clear them matters.
 */
#include "hosts/window/window_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "hosts/window/window_placement.h"
#include "tests/support/temp_folder.h"

namespace qx {
namespace {

// The lines differ in form on purpose: both comment signs, a blank line, LF and CRLF ends, spaces
// around a name or none, and capitals in names. None of that may cost a warning or change a value.
TEST(SettingsFileTest, ReadsEveryValue) {
    std::vector<std::string> warnings;
    SettingsFile file = SettingsFile::parse(
        "# mine\n\nscaling = integer\r\n  Aspect=square  \nfullscreen = yes\n"
        "size = 1024x768\n; a note\nposition = -20,35\nMaximised = yes\n",
        warnings);
    EXPECT_TRUE(warnings.empty());
    // The fields are filled by position, so one added in the middle of WindowSettings shifts those
    // after it. The text has no guides line, which makes GuideMode::On the default here and not a
    // value read.
    WindowSettings expected{Scaling::Integer,    Aspect::Square, true, PixelSize{1024, 768},
                            PixelPoint{-20, 35}, GuideMode::On,  true};
    EXPECT_EQ(file.settings(), expected);
}

// The guides are on unless the file says otherwise; a file gets a line for them once they
// are not, and reads back as written.
TEST(SettingsFileTest, GuidesAreOnUnlessTheFileSaysOtherwise) {
    // Here read is the mode that parse must yield and warnings the number of complaints it must
    // add. The word faint names no mode, so the default stands and one warning is due.
    const struct {
        std::string_view text;
        GuideMode read;
        size_t warnings;
    } cases[] = {
        {"", GuideMode::On, 0},
        {"guides = no\n", GuideMode::Off, 0},
        {"Guides = GRID\n", GuideMode::WithGrid, 0},
        {"guides = yes\n", GuideMode::On, 0},
        {"guides = faint\n", GuideMode::On, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        std::vector<std::string> warnings;
        SettingsFile file = SettingsFile::parse(c.text, warnings);
        EXPECT_EQ(file.settings().guides, c.read);
        EXPECT_EQ(warnings.size(), c.warnings);
        // Starting from each text, going through these modes covers adding a line, changing one
        // and writing the same mode again.
        for (GuideMode remembered : {GuideMode::Off, GuideMode::On, GuideMode::WithGrid}) {
            WindowSettings settings = file.settings();
            settings.guides = remembered;
            const std::string text = file.withRemembered(settings);
            warnings.clear();
            EXPECT_EQ(SettingsFile::parse(text, warnings).settings().guides, remembered) << text;
            // The default gets no line in an empty file, but a line already there stays even when
            // the mode goes back to On. The search minds capitals, so "Guides = GRID" has to come
            // back with its name in small letters.
            EXPECT_EQ(text.find("guides = ") != std::string::npos,
                      remembered != GuideMode::On || !c.text.empty())
                << text;
        }
    }
}

// A malformed file is read as far as it can be: every line that is understood counts,
// and each one that is not is named.
TEST(SettingsFileTest, AMalformedLineIsNamedAndPassedOver) {
    std::vector<std::string> warnings;
    SettingsFile file = SettingsFile::parse(
        "scaling = fuzzy\naspect = square\nthis is no setting\ncolour = red\n"
        "size = 0x100\nsize = 12x\nposition = 1,2,3\nfullscreen = maybe\nsize = 800x600\n"
        "\x01\xff = \xfe\nmaximised = sometimes\n",
        warnings);
    WindowSettings expected;
    expected.aspect = Aspect::Square;
    expected.size = PixelSize{800, 600};
    EXPECT_EQ(file.settings(), expected);
    std::vector<std::string> lines;
    // A warning starts with its line number and a colon, so the part before the first colon tells
    // which line it is about.
    for (const std::string& warning : warnings)
        lines.push_back(warning.substr(0, warning.find(':')));
    EXPECT_EQ(lines, (std::vector<std::string>{"1", "3", "4", "5", "6", "7", "8", "10", "11"}));
    EXPECT_NE(warnings[0].find("\"fuzzy\""), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[2].find("unknown setting \"colour\""), std::string::npos) << warnings[2];
}

TEST(SettingsFileTest, AnEmptyFileGetsEveryLineWithItsChoices) {
    std::vector<std::string> warnings;
    SettingsFile file = SettingsFile::parse("", warnings);
    WindowSettings remembered;
    remembered.size = PixelSize{960, 720};
    remembered.position = PixelPoint{10, 20};
    remembered.maximised = true;
    std::string text = file.withRemembered(remembered);
    // Comparing from the first "scaling =" to the end skips the leading comments but fixes the
    // order of the lines and lets nothing follow the position. No guides line is expected, as the
    // guides are at their default.
    EXPECT_EQ(text.substr(text.find("scaling =")),
              "scaling = sharp\naspect = 4:3\nfullscreen = no\nmaximised = yes\nsize = 960x720\n"
              "position = 10,20\n");
    EXPECT_EQ(text.front(), '#');
    // And reads back as written.
    EXPECT_EQ(SettingsFile::parse(text, warnings).settings(), remembered);
    EXPECT_TRUE(warnings.empty());
}

// The comment sign needs no space before it: "yes#full" reads as yes.
TEST(SettingsFileTest, ACommentMayFollowAValueAndStaysWhenTheValueChanges) {
    std::vector<std::string> warnings;
    SettingsFile file = SettingsFile::parse(
        "scaling = integer   # crisp\nsize = 800x600 # mine\r\nfullscreen=yes#full\n", warnings);
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(file.settings().scaling, Scaling::Integer);
    EXPECT_EQ(file.settings().size, (PixelSize{800, 600}));
    EXPECT_TRUE(file.settings().fullscreen);
    WindowSettings remembered = file.settings();
    remembered.size = PixelSize{1024, 768};
    remembered.fullscreen = false;
    // The untouched scaling line keeps its three spaces, while a rewritten line gets the plain
    // "name = value" form, keeps its comment and ends in LF even where it ended in CRLF. Missing
    // settings go at the end; position has no value, so it gets no line.
    EXPECT_EQ(file.withRemembered(remembered),
              "scaling = integer   # crisp\nsize = 1024x768 # mine\nfullscreen = no#full\n"
              "aspect = 4:3\nmaximised = no\n");
}

// Writing back changes the remembered values only: comments, unknown lines and the
// person's own choices stay as they were, and a malformed remembered value is mended.
TEST(SettingsFileTest, WritingBackKeepsEveryOtherLine) {
    std::vector<std::string> warnings;
    const std::string text =
        "# my window\nscaling = Nearest\nsize = huge\nextra = kept\nFullscreen = no\n";
    SettingsFile file = SettingsFile::parse(text, warnings);
    WindowSettings remembered = file.settings();
    remembered.fullscreen = true;
    remembered.size = PixelSize{640, 480};
    remembered.position = PixelPoint{5, 6};
    // Lines are changed where they stand, and only missing ones are added at the end. Nearest
    // keeps its capital because its value did not change, whereas Fullscreen is rewritten whole,
    // name included.
    EXPECT_EQ(file.withRemembered(remembered),
              "# my window\nscaling = Nearest\nsize = 640x480\nextra = kept\nfullscreen = yes\n"
              "aspect = 4:3\nmaximised = no\nposition = 5,6\n");
}

// Fields not named here keep their defaults, so comparing with the result also shows that the
// environment left them alone.
WindowSettings settingsOf(Scaling scaling, Aspect aspect = Aspect::FourByThree,
                          bool fullscreen = false) {
    WindowSettings settings;
    settings.scaling = scaling;
    settings.aspect = aspect;
    settings.fullscreen = fullscreen;
    return settings;
}

// A null pointer stands for a variable that is not set at all; expected, overrides and warnings
// are what applyEnvironment must then produce.
struct EnvironmentCase {
    const char* scaling;
    const char* aspect;
    const char* fullscreen;
    WindowSettings expected;
    Overrides overrides;
    size_t warnings;
};

class EnvironmentTest : public testing::TestWithParam<EnvironmentCase> {
  protected:
    // The environment outlives a test, so values left behind would reach whichever test runs next
    // in this process. TearDown also runs after a failed assertion.
    void TearDown() override {
        unsetenv("QX_SCALING");
        unsetenv("QX_ASPECT");
        unsetenv("QX_FULLSCREEN");
    }
};

TEST_P(EnvironmentTest, OverridesTheFileForOneRun) {
    const EnvironmentCase& c = GetParam();
    // Null needs its own branch because setenv must be given a string; unsetting also removes a
    // value inherited from the shell that started the tests.
    auto set = [](const char* name, const char* value) {
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    };
    set("QX_SCALING", c.scaling);
    set("QX_ASPECT", c.aspect);
    set("QX_FULLSCREEN", c.fullscreen);
    WindowSettings settings;
    // Smooth is not the default, which is sharp, so a setting wrongly reset to its default would
    // show up in the comparison.
    settings.scaling = Scaling::Smooth;
    std::vector<std::string> warnings;
    Overrides overrides = applyEnvironment(settings, warnings);
    EXPECT_EQ(settings, c.expected);
    // The flags tell which settings the environment decided, not which ones changed: in the last
    // case "4:3" equals the aspect already set, yet its flag must be true.
    EXPECT_EQ(overrides.scaling, c.overrides.scaling);
    EXPECT_EQ(overrides.aspect, c.overrides.aspect);
    EXPECT_EQ(overrides.fullscreen, c.overrides.fullscreen);
    EXPECT_EQ(warnings.size(), c.warnings);
}

INSTANTIATE_TEST_SUITE_P(
    Variables, EnvironmentTest,
    testing::Values(
        EnvironmentCase{nullptr, nullptr, nullptr, settingsOf(Scaling::Smooth), {}, 0},
        EnvironmentCase{"integer",
                        "square",
                        "1",
                        settingsOf(Scaling::Integer, Aspect::Square, true),
                        {true, true, true},
                        0},
        EnvironmentCase{"", "", "", settingsOf(Scaling::Smooth), {}, 0},
        // A value not understood is left out, with a warning.
        EnvironmentCase{
            "blurry", "4:3", "perhaps", settingsOf(Scaling::Smooth), {false, true, false}, 2}));

TEST(ConfigFolderTest, XdgConfigHomeElseDotConfig) {
    const char* home = std::getenv("HOME");
    // Copied before the first setenv, since changing the environment may invalidate the pointer
    // that getenv returned.
    std::string savedHome = home ? home : "";
    setenv("HOME", "/home/player", 1);
    setenv("XDG_CONFIG_HOME", "/elsewhere/config", 1);
    EXPECT_EQ(windowSettingsPath(), std::filesystem::path("/elsewhere/config/qxtools/window.ini"));
    // A relative XDG_CONFIG_HOME is not a configuration folder.
    setenv("XDG_CONFIG_HOME", "relative/config", 1);
    EXPECT_EQ(windowSettingsPath(),
              std::filesystem::path("/home/player/.config/qxtools/window.ini"));
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(userConfigFolder(), std::filesystem::path("/home/player/.config"));
    unsetenv("HOME");
    // With neither variable set there is no folder to name, and callers must be ready for an empty
    // optional.
    EXPECT_EQ(userConfigFolder(), std::nullopt);
    setenv("HOME", savedHome.c_str(), 1);
}

TEST(SaveSettingsTest, MakesTheFolderAndReplacesTheFileWhole) {
    test::TempFolder folder("qxsettings-");
    // Neither config nor qxtools exists yet, so the first save has to create two levels of
    // folders.
    std::filesystem::path path = folder / "config" / "qxtools" / "window.ini";
    std::string error;
    ASSERT_TRUE(saveSettingsFile(path, "size = 1x2\n", error)) << error;
    EXPECT_EQ(folder.read("config/qxtools/window.ini"), "size = 1x2\n");
    ASSERT_TRUE(saveSettingsFile(path, "size = 3x4\n", error)) << error;
    EXPECT_EQ(folder.read("config/qxtools/window.ini"), "size = 3x4\n");
    // Nothing else is left in the folder: no temporary file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path.parent_path()), {}), 1);
}

// A folder where the file should be is left alone, and no temporary file stays behind.
TEST(SaveSettingsTest, AFolderInTheFilesPlaceIsReported) {
    test::TempFolder folder("qxsettings-");
    std::filesystem::create_directory(folder / "window.ini");
    std::string error;
    EXPECT_FALSE(saveSettingsFile(folder / "window.ini", "size = 3x4\n", error));
    EXPECT_NE(error.find("window.ini"), std::string::npos) << error;
    EXPECT_TRUE(std::filesystem::is_directory(folder / "window.ini"));
    // The empty braces make a default directory_iterator, which is the end iterator, so this
    // counts entries. The one left is the folder window.ini itself.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

TEST(SaveSettingsTest, APathThroughAFileIsReported) {
    test::TempFolder folder("qxsettings-");
    // The unnamed stream closes at the end of this statement, so config is a complete regular file
    // before the save tries to go through it.
    std::ofstream(folder / "config") << "a file, not a folder";
    std::string error;
    EXPECT_FALSE(saveSettingsFile(folder / "config" / "qxtools" / "window.ini", "x\n", error));
    EXPECT_FALSE(error.empty());
}

TEST(OpeningGeometryTest, TheRememberedSizeAndPlaceWhenTheyStillSuit) {
    // The second display starts where the first ends, at x = 1920, and reaches to x = 3200. The
    // figures below are measured against these edges.
    const std::vector<PixelRect> displays{{0, 0, 1920, 1040}, {1920, 0, 1280, 1024}};
    WindowSettings settings;
    EXPECT_EQ(openingGeometry(settings, displays), (OpeningGeometry{{960, 720}, std::nullopt}));
    settings.size = PixelSize{1200, 900};
    settings.position = PixelPoint{2000, 50};
    EXPECT_EQ(openingGeometry(settings, displays),
              (OpeningGeometry{{1200, 900}, PixelPoint{2000, 50}}));
    // Too big for every display now: the default size.
    settings.size = PixelSize{2500, 1200};
    EXPECT_EQ(openingGeometry(settings, displays).size, (PixelSize{960, 720}));
    // A place off every display (a monitor that is gone): centred.
    settings.size = PixelSize{800, 600};
    // Only 3200 - 3180 = 20 columns of the window would still be on the second display, too few to
    // keep the place.
    settings.position = PixelPoint{3180, 100};
    EXPECT_EQ(openingGeometry(settings, displays).position, std::nullopt);
    settings.position = PixelPoint{3136, 100};  // 64 pixels still on the second display
    EXPECT_EQ(openingGeometry(settings, displays).position, (PixelPoint{3136, 100}));
    // Height counts as well as width: at 800x600 this leaves 300 columns but only 10 rows on the
    // first display, so the place is dropped.
    settings.position = PixelPoint{-500, -590};
    EXPECT_EQ(openingGeometry(settings, displays).position, std::nullopt);
    // Never smaller than the smallest window.
    settings.size = PixelSize{100, 100};
    EXPECT_EQ(openingGeometry(settings, displays).size, (PixelSize{320, 240}));
}

}  // namespace
}  // namespace qx
