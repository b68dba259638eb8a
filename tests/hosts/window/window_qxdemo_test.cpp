// qxdemo in a real window on a private X server, typed at with real key events, against
// the same keys on the headless host.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "tests/hosts/window/window_e2e_fixture.h"

namespace qx::xtest {
namespace {

const std::filesystem::path kDemo = std::filesystem::path(QX_BIN_DIR) / "qxdemo";
const std::filesystem::path kCloseWindow = std::filesystem::path(QX_BIN_DIR) / "x11_close_window";

using QxdemoWindowTest = WindowE2eTest;

// With a window manager, as on a desktop: fullscreen needs one.
class QxdemoDesktopTest : public WindowE2eTest {
  protected:
    QxdemoDesktopTest() : WindowE2eTest(true) {}
};

std::optional<std::pair<int, int>> windowSize(const WindowProgram& program) {
    std::optional<WindowGeometry> geometry = windowGeometry(program);
    if (!geometry)
        return std::nullopt;
    return std::make_pair(geometry->width, geometry->height);
}

TEST_F(QxdemoDesktopTest, ShowsWhatTheHeadlessHostShowsForTheSameKeys) {
    // The same keys as the X key names below type; extended keys are 0 and a scan code.
    ToolResult headless = runHeadless(kDemo, {"one", "two"},
                                      "<Shot start><Right>! aZ<#1><#0><#16><F12><Home><Tab>"
                                      "<Shot typed>z<Shot moreTyped><Enter><Shot pattern>x");
    ASSERT_EQ(headless.exitCode, 0) << headless.err;

    std::ofstream(windowFolder() / "qxshot-001.png") << "not to be replaced";
    WindowProgram program(kDemo, {"one", "two"}, windowFolder(), display());
    ASSERT_TRUE(program.waitForWindow("qxdemo")) << program.standardError();
    auto size = windowSize(program);
    ASSERT_TRUE(size);
    EXPECT_EQ(*size, std::make_pair(960, 720));
    expectShows(program, "start");

    // Shift+1 is "!", Ctrl+A is 1, Alt+Q is 0 and 16, the keypad's 7 without Num Lock is
    // Home.
    ASSERT_TRUE(program.pressKeys(
        {"Right", "shift+1", "space", "a", "shift+z", "ctrl+a", "alt+q", "F12", "KP_Home", "Tab"}));
    expectShows(program, "typed");

    // Alt+Enter makes the window fill the screen and back; its Enter never reaches the
    // program, which would otherwise have left its echo loop.
    ASSERT_TRUE(program.pressKeys({"alt+Return"}));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(windowSize(program), std::make_pair(1280, 1024));
    ASSERT_TRUE(program.pressKeys({"alt+Return"}));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(windowSize(program), std::make_pair(960, 720));
    ASSERT_TRUE(program.pressKeys({"z"}));
    expectShows(program, "moreTyped");

    // Graphics mode after the fade-in, at another window size: the picture letterboxed.
    ASSERT_TRUE(program.pressKeys({"Return"}));
    expectShows(program, "pattern");
    ASSERT_EQ(
        runTool({"xdotool", "windowsize", "--sync", program.windowId(), "1000", "600"}, display())
            .exitCode,
        0);
    expectShows(program, "pattern");

    // Ctrl+F5 saves the emulated screen under the next free number.
    ASSERT_TRUE(program.pressKeys({"ctrl+F5"}));
    std::filesystem::path saved = windowFolder() / "qxshot-002.png";
    for (int i = 0; i < 100 && !std::filesystem::exists(saved); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(fileBytes(windowFolder() / "qxshot-001.png"), "not to be replaced");
    std::optional<RgbImage> screenshot = readPng(saved);
    ASSERT_TRUE(screenshot);
    RgbImage pattern = shot("pattern");
    EXPECT_EQ(screenshot->width, pattern.width);
    EXPECT_EQ(screenshot->height, pattern.height);
    EXPECT_TRUE(screenshot->pixels == pattern.pixels);

    // The last key starts a fade-out of 64 steps, one a frame: at least 63 frame periods.
    auto keyTime = std::chrono::steady_clock::now();
    ASSERT_TRUE(program.pressKeys({"x"}));
    EXPECT_EQ(program.waitForExit(), 0) << program.standardError();
    auto fadeTime = std::chrono::steady_clock::now() - keyTime;
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(fadeTime).count(), 880);
    EXPECT_EQ(program.standardError(), "Screenshot saved as qxshot-002.png\n");
}

TEST_F(QxdemoWindowTest, ClosingTheWindowIsCtrlBreak) {
    WindowProgram program(kDemo, {}, windowFolder(), display());
    ASSERT_TRUE(program.waitForWindow("qxdemo")) << program.standardError();
    ASSERT_TRUE(program.pressKeys({"a", "b"}));
    ASSERT_EQ(runTool({kCloseWindow.string(), program.windowId()}, display()).exitCode, 0);
    EXPECT_EQ(program.waitForExit(), 255);
}

TEST_F(QxdemoWindowTest, CtrlPauseIsCtrlBreak) {
    ToolResult headless = runHeadless(kDemo, {}, "ab<Break>");
    ASSERT_EQ(headless.exitCode, 255);

    WindowProgram program(kDemo, {}, windowFolder(), display());
    ASSERT_TRUE(program.waitForWindow("qxdemo")) << program.standardError();
    ASSERT_TRUE(program.pressKeys({"a", "b"}));
    // The screen with "^C" is shown before the window closes.
    ASSERT_TRUE(program.pressKeys({"ctrl+Pause"}));
    EXPECT_EQ(program.waitForExit(), 255);
}

// Whether text cell (column, row) of two 720x400 pictures looks the same.
bool sameCell(const RgbImage& a, int columnA, const RgbImage& b, int columnB, int row) {
    for (int line = 0; line < kCellHeight; ++line) {
        size_t y = static_cast<size_t>(row * kCellHeight + line);
        auto rowA = a.pixels.begin() + (y * a.width + columnA * kCellWidth) * 3;
        auto rowB = b.pixels.begin() + (y * b.width + columnB * kCellWidth) * 3;
        if (!std::equal(rowA, rowA + kCellWidth * 3, rowB))
            return false;
    }
    return true;
}

TEST_F(QxdemoWindowTest, AHeldKeyRepeats) {
    // The headless picture of an echoed "w", to count the window's w's by.
    ToolResult headless = runHeadless(kDemo, {}, "w<Shot one><Enter>x");
    ASSERT_EQ(headless.exitCode, 0) << headless.err;
    RgbImage one = shot("one");
    constexpr int kEchoRow = 3;

    WindowProgram program(kDemo, {}, windowFolder(), display());
    ASSERT_TRUE(program.waitForWindow("qxdemo")) << program.standardError();
    ASSERT_EQ(runTool({"xdotool", "keydown", "w"}, display()).exitCode, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ASSERT_EQ(runTool({"xdotool", "keyup", "w"}, display()).exitCode, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    std::optional<RgbImage> window = program.screenshot();
    ASSERT_TRUE(window);
    std::optional<RgbImage> shown = samplePicture(*window, kTextPixelWidth, kTextPixelHeight);
    ASSERT_TRUE(shown);
    int count = 0;
    while (count < kTextColumns && sameCell(*shown, count, one, 0, kEchoRow))
        ++count;
    EXPECT_GE(count, 10) << "the held key typed " << count << " characters";

    ASSERT_TRUE(program.pressKeys({"Return", "x"}));
    EXPECT_EQ(program.waitForExit(), 0);
}

}  // namespace
}  // namespace qx::xtest
