// qxeditor in a real window on a private X server, typed at with real key events, against
// the same keys on the headless host: the same pictures, level files and exit codes.
#include <chrono>
#include <thread>

#include "tests/hosts/window/window_e2e_fixture.h"

namespace qx::xtest {
namespace {

const std::filesystem::path kEditor = std::filesystem::path(QX_BIN_DIR) / "qxeditor";
const std::filesystem::path kBackground = std::filesystem::path(QX_ASSETS_DIR) / "edback.pcx";

class QxeditorWindowTest : public WindowE2eTest {
  protected:
    void SetUp() override {
        WindowE2eTest::SetUp();
        provide("edback.pcx", fileBytes(kBackground));
    }
};

TEST_F(QxeditorWindowTest, ASessionWritesWhatTheHeadlessSessionWrites) {
    // Bricks with arrows and SPACE, a brick kind by letter and digit, a start position
    // with Shift+1, SPACE and a direction, then Q keeps the level.
    ToolResult headless =
        runHeadless(kEditor, {"level1"},
                    "<Shot help><Enter><Shot editing><Space><Right><Space>b3<Down><Space>"
                    "!<Right*3><Down*2><Space>e<Shot placed>Q");
    ASSERT_EQ(headless.exitCode, 0) << headless.err;

    WindowProgram program(kEditor, {"level1"}, windowFolder(), display());
    ASSERT_TRUE(program.waitForWindow("qxeditor")) << program.standardError();
    expectShows(program, "help");
    ASSERT_TRUE(program.pressKeys({"Return"}));
    // The background picture's colour 0 borders the picture.
    expectShows(program, "editing");
    ASSERT_TRUE(program.pressKeys({"space", "Right", "space", "b", "3", "Down", "space", "shift+1",
                                   "Right", "Right", "Right", "Down", "Down", "space", "e"}));
    expectShows(program, "placed");
    ASSERT_TRUE(program.pressKeys({"shift+q"}));
    EXPECT_EQ(program.waitForExit(), 0) << program.standardError();

    ASSERT_TRUE(std::filesystem::exists(headlessFolder() / "LEVEL1.QX"));
    EXPECT_EQ(fileBytes(windowFolder() / "LEVEL1.QX"), fileBytes(headlessFolder() / "LEVEL1.QX"));
}

TEST_F(QxeditorWindowTest, EscDeletesTheLevel) {
    WindowProgram program(kEditor, {"castle"}, windowFolder(), display());
    ASSERT_TRUE(program.waitForWindow("qxeditor")) << program.standardError();
    ASSERT_TRUE(program.pressKeys({"Return", "space", "b", "Right", "space", "Escape"}));
    EXPECT_EQ(program.waitForExit(), 0) << program.standardError();
    EXPECT_FALSE(std::filesystem::exists(windowFolder() / "CASTLE.QX"));
    EXPECT_TRUE(std::filesystem::exists(windowFolder() / "edback.pcx"));
}

Rgb pixelAt(const RgbImage& image, int x, int y) {
    const size_t at = (static_cast<size_t>(y) * image.width + x) * 3;
    return Rgb{image.pixels[at], image.pixels[at + 1], image.pixels[at + 2]};
}

// The guides are the window's alone: drawn over the picture where the cursor and the start
// positions are, gone with Ctrl+F7, never in a screenshot; the title tells the same.
TEST_F(QxeditorWindowTest, GuidesShowTheCursorAndTheStartPositionsOverThePicture) {
    // A brick; player 1 at (28, 12) facing east, player 2 at (33, 25) facing west (Shift+2
    // is "@" on the US keyboard xdotool types with); then the cursor to the cell (45, 40).
    ToolResult headless =
        runHeadless(kEditor, {"level1"},
                    "<Enter><Space><Right>!<Right*3><Down*2><Space>e@<Right*8><Down*15><Space>w1"
                    "<Right*2><Down*2><Shot guided><Bksp*2><Ctrl+Y>Q");
    ASSERT_EQ(headless.exitCode, 0) << headless.err;

    WindowProgram program(kEditor, {"level1"}, windowFolder(), display(), {"QX_GUIDES=yes"});
    ASSERT_TRUE(program.waitForWindow("qxeditor")) << program.standardError();
    std::vector<std::string> keys = {"Return", "space", "Right", "shift+1"};
    keys.insert(keys.end(), {"Right", "Right", "Right", "Down", "Down", "space", "e", "shift+2"});
    keys.insert(keys.end(), 8, "Right");
    keys.insert(keys.end(), 15, "Down");
    keys.insert(keys.end(), {"space", "w", "1", "Right", "Right", "Down", "Down"});
    ASSERT_TRUE(program.pressKeys(keys));

    const std::string title = "qxeditor - LEVEL1.QX - 45,40 - brick A1 - start positions: 1, 2";
    std::string shown;
    for (int i = 0; i < 100 && shown.find(title) == std::string::npos; ++i) {
        shown = runTool({"xprop", "-id", program.windowId(), "_NET_WM_NAME"}, display()).out;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The title names the help key in the window's first seconds.
    if (const size_t hint = shown.find(" - Ctrl+/: help"); hint != std::string::npos)
        shown.erase(hint, std::string(" - Ctrl+/: help").size());
    EXPECT_EQ(shown, "_NET_WM_NAME(UTF8_STRING) = \"" + title + "\"\n");

    // At 960x720 a screen pixel x spans window columns 3x to 3x + 2, and a row y the window
    // rows 3.6y to 3.6(y + 1).
    std::optional<RgbImage> window;
    auto pixel = [&](int screenX, int screenY, int dx, int dy) {
        return pixelAt(*window, screenX * 3 + dx, screenY * 36 / 10 + dy);
    };
    constexpr Rgb kYellow{255, 255, 0};
    constexpr Rgb kCyan{0, 255, 255};
    constexpr Rgb kWhite{255, 255, 255};
    bool outlined = false;
    for (int i = 0; i < 100 && !outlined; ++i) {
        window = program.screenshot();
        ASSERT_TRUE(window);
        ASSERT_EQ(window->width, 960);
        ASSERT_EQ(window->height, 720);
        outlined = pixel(45, 45, -1, 0) == kYellow;
        if (!outlined)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The outline runs just outside the cell's four sides.
    EXPECT_EQ(pixel(45, 45, -1, 0), kYellow) << "left of the cursor's cell";
    EXPECT_EQ(pixel(55, 45, 0, 0), kYellow) << "right of it";
    EXPECT_EQ(pixel(50, 40, 0, -1), kYellow) << "above it";
    EXPECT_EQ(pixel(50, 50, 0, 0), kYellow) << "below it";
    EXPECT_NE(pixel(50, 45, 1, 1), kYellow) << "the cell itself shows the PC's picture";
    // Each arrow's shaft, in its player's colour, from its start position in its direction.
    for (int x = 29; x <= 34; ++x)
        EXPECT_EQ(pixel(x, 12, 1, 1), kCyan) << "player 1's arrow at x " << x;
    for (int x = 27; x <= 32; ++x)
        EXPECT_EQ(pixel(x, 25, 1, 1), kWhite) << "player 2's arrow at x " << x;
    // No guide over the rest of the play field.
    EXPECT_EQ(pixel(200, 100, 1, 1), (Rgb{0, 0, 0}));

    // Ctrl+F7 takes the guides away: the window shows the PC's picture alone. Ctrl+F5
    // screenshots are the PC's screen with or without them.
    ASSERT_TRUE(program.pressKeys({"ctrl+F7"}));
    expectShows(program, "guided");
    ASSERT_TRUE(program.pressKeys({"ctrl+F5", "ctrl+F7", "ctrl+F5", "ctrl+F7"}));
    // BACKSPACE and Ctrl+Y reach the editor as undo and redo.
    ASSERT_TRUE(program.pressKeys({"BackSpace", "BackSpace", "ctrl+y", "shift+q"}));
    EXPECT_EQ(program.waitForExit(), 0) << program.standardError();
    const std::optional<RgbImage> off = readPng(windowFolder() / "qxshot-001.png");
    const std::optional<RgbImage> on = readPng(windowFolder() / "qxshot-002.png");
    ASSERT_TRUE(off && on) << program.standardError();
    EXPECT_EQ(off->pixels, shot("guided").pixels);
    EXPECT_EQ(on->pixels, shot("guided").pixels);
    EXPECT_EQ(fileBytes(windowFolder() / "LEVEL1.QX"), fileBytes(headlessFolder() / "LEVEL1.QX"));

    // Guides last switched off stay off, though QX_GUIDES asked for them in this run.
    const std::string settings = fileBytes(windowFolder() / "config/qxtools/window.ini");
    EXPECT_NE(settings.find("\nguides = no\n"), std::string::npos) << settings;
}

}  // namespace
}  // namespace qx::xtest
