// The window's own state in a real window on a private X server: fullscreen with and
// without a window manager, and the settings file that remembers it between runs.
#include <chrono>
#include <cstdio>
#include <thread>
#include <utility>
#include <vector>

#include "tests/hosts/window/window_e2e_fixture.h"

namespace qx::xtest {
namespace {

const std::filesystem::path kDemo = std::filesystem::path(QX_BIN_DIR) / "qxdemo";

// The screen of the private X server.
constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;

class WindowStateTest : public WindowE2eTest {
  protected:
    explicit WindowStateTest(bool withWindowManager = false) : WindowE2eTest(withWindowManager) {}

    std::filesystem::path settingsFile() const {
        return windowFolder() / "config" / "qxtools" / "window.ini";
    }
    void writeSettings(const std::string& text) {
        std::filesystem::create_directories(settingsFile().parent_path());
        std::ofstream(settingsFile(), std::ios::binary) << text;
    }

    // qxdemo ends after ENTER and one more key.
    void endDemo(WindowProgram& program) {
        ASSERT_TRUE(program.pressKeys({"Return", "x"}));
        EXPECT_EQ(program.waitForExit(), 0) << program.standardError();
    }
};

class WindowStateDesktopTest : public WindowStateTest {
  protected:
    WindowStateDesktopTest() : WindowStateTest(true) {}
};

// Without a window manager nobody resizes a window that asks for fullscreen: the host
// covers the screen itself and shows the whole picture on it, letterboxed; going back
// gives the window its size and place again.
TEST_F(WindowStateTest, FullscreenWithoutAWindowManagerShowsTheWholePicture) {
    ToolResult headless = runHeadless(kDemo, {}, "<Shot start><Enter>x");
    ASSERT_EQ(headless.exitCode, 0) << headless.err;

    WindowProgram program(kDemo, {}, windowFolder(), display());
    ASSERT_TRUE(program.waitForWindow("qxdemo")) << program.standardError();
    ASSERT_EQ(
        runTool({"xdotool", "windowmove", "--sync", program.windowId(), "70", "40"}, display())
            .exitCode,
        0);
    std::optional<WindowGeometry> windowed = waitForWindowSize(program, 960, 720);
    ASSERT_TRUE(windowed);
    ASSERT_TRUE(program.pressKeys({"alt+Return"}));
    EXPECT_EQ(waitForWindowSize(program, kScreenWidth, kScreenHeight),
              (WindowGeometry{0, 0, kScreenWidth, kScreenHeight}));
    // The 4:3 picture fills the screen's height, with bars in colour 0 left and right.
    expectShows(program, "start");
    ASSERT_TRUE(program.pressKeys({"alt+Return"}));
    EXPECT_EQ(waitForWindowSize(program, 960, 720), windowed);
    expectShows(program, "start");
    endDemo(program);
}

TEST_F(WindowStateDesktopTest, FullscreenWithAWindowManagerAndBack) {
    WindowProgram program(kDemo, {}, windowFolder(), display());
    ASSERT_TRUE(program.waitForWindow("qxdemo")) << program.standardError();
    std::optional<WindowGeometry> windowed = waitForWindowSize(program, 960, 720);
    ASSERT_TRUE(windowed);
    ASSERT_TRUE(program.pressKeys({"alt+Return"}));
    EXPECT_EQ(waitForWindowSize(program, kScreenWidth, kScreenHeight),
              (WindowGeometry{0, 0, kScreenWidth, kScreenHeight}));
    ASSERT_TRUE(program.pressKeys({"alt+Return"}));
    EXPECT_EQ(waitForWindowSize(program, 960, 720), windowed);
    endDemo(program);
}

// The size the window had and whether it was fullscreen are there again next time.
TEST_F(WindowStateTest, SizeAndFullscreenAreRememberedAcrossRuns) {
    {
        WindowProgram first(kDemo, {}, windowFolder(), display());
        ASSERT_TRUE(first.waitForWindow("qxdemo")) << first.standardError();
        ASSERT_EQ(
            runTool({"xdotool", "windowsize", "--sync", first.windowId(), "800", "600"}, display())
                .exitCode,
            0);
        ASSERT_TRUE(first.pressKeys({"alt+Return"}));
        EXPECT_TRUE(waitForWindowSize(first, kScreenWidth, kScreenHeight));
        endDemo(first);
    }
    std::string remembered = fileBytes(settingsFile());
    EXPECT_NE(remembered.find("fullscreen = yes\n"), std::string::npos) << remembered;
    EXPECT_NE(remembered.find("size = 800x600\n"), std::string::npos) << remembered;
    EXPECT_NE(remembered.find("scaling = sharp\n"), std::string::npos) << remembered;

    WindowProgram second(kDemo, {}, windowFolder(), display());
    ASSERT_TRUE(second.waitForWindow("qxdemo")) << second.standardError();
    EXPECT_EQ(waitForWindowSize(second, kScreenWidth, kScreenHeight),
              (WindowGeometry{0, 0, kScreenWidth, kScreenHeight}));
    ASSERT_TRUE(second.pressKeys({"alt+Return"}));
    std::optional<WindowGeometry> windowed = waitForWindowSize(second, 800, 600);
    ASSERT_TRUE(windowed);
    EXPECT_EQ(windowed->width, 800);
    EXPECT_EQ(windowed->height, 600);
    endDemo(second);
    remembered = fileBytes(settingsFile());
    EXPECT_NE(remembered.find("fullscreen = no\n"), std::string::npos) << remembered;
    EXPECT_NE(remembered.find("size = 800x600\n"), std::string::npos) << remembered;
    EXPECT_NE(remembered.find("position = " + std::to_string(windowed->x) + "," +
                              std::to_string(windowed->y) + "\n"),
              std::string::npos)
        << remembered;
}

// A double click on the title bar, as a person maximises a window or gives it its own size
// back under openbox: the title bar is just above the window's top left corner (which
// xwininfo tells; xdotool counts the frame twice).
void doubleClickTitleBar(const WindowProgram& program) {
    ToolResult info = runTool({"xwininfo", "-id", program.windowId()}, program.display());
    int x = 0;
    int y = 0;
    const size_t at = info.out.find("Absolute upper-left X:");
    ASSERT_NE(at, std::string::npos) << info.err;
    ASSERT_EQ(std::sscanf(info.out.c_str() + at,
                          "Absolute upper-left X: %d Absolute upper-left Y: %d", &x, &y),
              2)
        << info.out;
    ASSERT_EQ(runTool({"xdotool", "mousemove", std::to_string(x + 100), std::to_string(y - 10),
                       "click", "--repeat", "2", "--delay", "80", "1"},
                      program.display())
                  .exitCode,
              0);
}

// A window left maximised opens maximised next time; the size and place it had before, the
// ones it returns to, are what is remembered, and it returns to them in the next run too.
TEST_F(WindowStateDesktopTest, AMaximisedWindowOpensMaximisedAndReturnsToItsOwnSize) {
    // openbox leaves the screen less the title bar to a maximised window.
    auto maximised = [](const std::optional<WindowGeometry>& g) {
        return g && g->width == kScreenWidth && g->height > kScreenHeight - 40;
    };
    ToolResult headless = runHeadless(kDemo, {}, "<Shot start><Enter>x");
    ASSERT_EQ(headless.exitCode, 0) << headless.err;
    {
        WindowProgram first(kDemo, {}, windowFolder(), display());
        ASSERT_TRUE(first.waitForWindow("qxdemo")) << first.standardError();
        ASSERT_EQ(
            runTool({"xdotool", "windowsize", "--sync", first.windowId(), "800", "600"}, display())
                .exitCode,
            0);
        std::optional<WindowGeometry> resized = waitForWindowSize(first, 800, 600);
        ASSERT_TRUE(resized && resized->width == 800 && resized->height == 600);
        // Drawn again at its new size: the program has taken the resize, as it would long
        // before a person clicks again. (SDL keeps only the last of the size changes that
        // wait for a program, so one taken after the maximising would be lost.)
        expectShows(first, "start");
        doubleClickTitleBar(first);
        EXPECT_TRUE(maximised(waitForWindowSize(first, kScreenWidth, kScreenHeight - 19)));
        endDemo(first);
    }
    std::string remembered = fileBytes(settingsFile());
    EXPECT_NE(remembered.find("maximised = yes\n"), std::string::npos) << remembered;
    EXPECT_NE(remembered.find("size = 800x600\n"), std::string::npos) << remembered;
    const size_t position = remembered.find("position = ");
    ASSERT_NE(position, std::string::npos) << remembered;
    const std::string place =
        remembered.substr(position, remembered.find('\n', position) - position);

    WindowProgram second(kDemo, {}, windowFolder(), display());
    ASSERT_TRUE(second.waitForWindow("qxdemo")) << second.standardError();
    EXPECT_TRUE(maximised(waitForWindowSize(second, kScreenWidth, kScreenHeight - 19)));
    doubleClickTitleBar(second);
    std::optional<WindowGeometry> own = waitForWindowSize(second, 800, 600);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->width, 800);
    EXPECT_EQ(own->height, 600);
    endDemo(second);
    remembered = fileBytes(settingsFile());
    EXPECT_NE(remembered.find("maximised = no\n"), std::string::npos) << remembered;
    EXPECT_NE(remembered.find("size = 800x600\n"), std::string::npos) << remembered;
    // The same place to ask for: the window manager's frame is not added once more.
    EXPECT_NE(remembered.find(place + "\n"), std::string::npos) << place << " in " << remembered;
}

// The window's own top left corner on the screen, as xwininfo tells it, once it has stayed
// put for a moment (a window manager may move a new window, and the host move it back).
std::optional<std::pair<int, int>> settledCorner(const WindowProgram& program) {
    std::optional<std::pair<int, int>> last;
    for (int i = 0; i < 40; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        const ToolResult info = runTool({"xwininfo", "-id", program.windowId()}, program.display());
        std::pair<int, int> corner;
        const size_t at = info.out.find("Absolute upper-left X:");
        if (at == std::string::npos ||
            std::sscanf(info.out.c_str() + at,
                        "Absolute upper-left X: %d Absolute upper-left Y: %d", &corner.first,
                        &corner.second) != 2)
            continue;
        if (last == corner)
            return corner;
        last = corner;
    }
    return std::nullopt;
}

// Under a window manager that puts a new window's frame where the window asked to be
// (openbox), the window still opens where it closed, run after run; and it shows its
// program's icon.
TEST_F(WindowStateDesktopTest, TheWindowOpensWhereItClosedRunAfterRun) {
    std::vector<std::pair<int, int>> corners;
    for (int run = 0; run < 3; ++run) {
        WindowProgram program(kDemo, {}, windowFolder(), display());
        ASSERT_TRUE(program.waitForWindow("qxdemo")) << program.standardError();
        const std::optional<std::pair<int, int>> corner = settledCorner(program);
        ASSERT_TRUE(corner) << "the window never came to rest";
        corners.push_back(*corner);
        if (run == 0) {
            const ToolResult icon =
                runTool({"xprop", "-id", program.windowId(), "_NET_WM_ICON"}, display());
            EXPECT_NE(icon.out.find("Icon (64 x 64)"), std::string::npos) << icon.out;
        }
        endDemo(program);
    }
    EXPECT_EQ(corners[1], corners[0]);
    EXPECT_EQ(corners[2], corners[0]);
    const std::string remembered = fileBytes(settingsFile());
    EXPECT_NE(remembered.find("position = " + std::to_string(corners[0].first) + "," +
                              std::to_string(corners[0].second) + "\n"),
              std::string::npos)
        << remembered;
}

// The chooser's window names what is chosen and the folder shown.
TEST_F(WindowStateDesktopTest, TheChoosersTitleNamesTheFolder) {
    const std::filesystem::path editor = std::filesystem::path(QX_BIN_DIR) / "qxeditor";
    WindowProgram program(editor, {"--choose"}, windowFolder(), display(),
                          {"XDG_CONFIG_HOME=" + (windowFolder() / "config").string()});
    ASSERT_TRUE(program.waitForWindow("qxeditor")) << program.standardError();
    const ToolResult title =
        runTool({"xprop", "-id", program.windowId(), "_NET_WM_NAME"}, display());
    // In its first seconds the title names the help key after the folder.
    const std::string named =
        "qxeditor - choose a level - " + std::filesystem::canonical(windowFolder()).string();
    EXPECT_TRUE(title.out.find(named + "\"") != std::string::npos ||
                title.out.find(named + " - Ctrl+/: help\"") != std::string::npos)
        << title.out;
    ASSERT_TRUE(program.pressKeys({"Escape"}));
    EXPECT_EQ(program.waitForExit(), 0) << program.standardError();
}

// QX_SCALING and QX_FULLSCREEN hold for one run; the file keeps its own choices.
TEST_F(WindowStateTest, TheEnvironmentOverridesForOneRun) {
    const std::string mine = "# mine\nscaling = smooth\nfullscreen = no\nsize = 700x500\n";
    writeSettings(mine);
    WindowProgram program(kDemo, {}, windowFolder(), display(),
                          {"QX_SCALING=integer", "QX_FULLSCREEN=yes"});
    ASSERT_TRUE(program.waitForWindow("qxdemo")) << program.standardError();
    EXPECT_EQ(waitForWindowSize(program, kScreenWidth, kScreenHeight),
              (WindowGeometry{0, 0, kScreenWidth, kScreenHeight}));
    // Integer scaling: the 720x400 text picture once, in the middle of the screen, with
    // the black of colour 0 around it where sharp would have filled the height.
    const int left = (kScreenWidth - 720) / 2;
    const int top = (kScreenHeight - 400) / 2;
    std::optional<RgbImage> shot;
    auto at = [&](int x, int y) {
        const uint8_t* p = &shot->pixels[(static_cast<size_t>(y) * shot->width + x) * 3];
        return Rgb{p[0], p[1], p[2]};
    };
    // The title bar's blue background in the picture's first row of cells, once shown.
    const Rgb titleBlue{0, 0, 0xAA};
    for (int i = 0; i < 100; ++i) {
        shot = program.screenshot();
        if (shot && shot->width == kScreenWidth && at(left + 4, top + 1) == titleBlue)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(shot);
    ASSERT_EQ(shot->width, kScreenWidth);
    EXPECT_EQ(at(left + 4, top + 1), titleBlue);
    EXPECT_EQ(at(left - 1, top + 8), (Rgb{0, 0, 0}));
    EXPECT_EQ(at(left + 720, top + 8), (Rgb{0, 0, 0}));
    EXPECT_EQ(at(left + 4, top - 1), (Rgb{0, 0, 0}));
    endDemo(program);
    std::string after = fileBytes(settingsFile());
    EXPECT_EQ(after.substr(0, mine.size()), mine) << after;
}

// A malformed file never stops a program: what can be read counts, and each line that
// cannot is named on stderr.
TEST_F(WindowStateTest, AMalformedFileIsReadAsFarAsItCanBe) {
    writeSettings("scaling = fuzzy\nsize = 640x480\n\x01\x02 garbage\nsize = x\n");
    WindowProgram program(kDemo, {}, windowFolder(), display());
    ASSERT_TRUE(program.waitForWindow("qxdemo")) << program.standardError();
    EXPECT_EQ(waitForWindowSize(program, 640, 480)->width, 640);
    endDemo(program);
    std::string warnings = program.standardError();
    std::string file = settingsFile().string();
    for (const char* line : {":1: scaling \"fuzzy\"", ":3: ", ":4: size \"x\""}) {
        EXPECT_NE(warnings.find(file + line), std::string::npos) << line << " in " << warnings;
    }
}

// Only a window remembers anything: a headless run never writes the settings file.
TEST_F(WindowStateTest, AHeadlessRunLeavesNoSettings) {
    std::filesystem::path config = headlessFolder() / "config";
    std::filesystem::path script = headlessFolder() / "keys.txt";
    std::ofstream(script) << "<Enter>x";
    ToolResult run = runProgram(
        {kDemo.string()}, headlessFolder(),
        {"QX_VIDEO=headless", "QX_KEYS=" + script.string(), "XDG_CONFIG_HOME=" + config.string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_FALSE(std::filesystem::exists(config));
}

}  // namespace
}  // namespace qx::xtest
