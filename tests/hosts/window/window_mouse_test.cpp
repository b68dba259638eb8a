// The mouse of qxeditor in a real window on a private X server, moved and clicked with
// xdotool: a run with clicks and drags writes and shows what the headless run with the
// keys they stand for does; the title and the guides show the pointer's cell.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/hosts/window/window_e2e_fixture.h"

namespace qx::xtest {
namespace {

const std::filesystem::path kEditor = std::filesystem::path(QX_BIN_DIR) / "qxeditor";
const std::filesystem::path kBackground = std::filesystem::path(QX_ASSETS_DIR) / "edback.pcx";

class QxeditorMouseWindowTest : public WindowE2eTest {
  protected:
    void SetUp() override {
        WindowE2eTest::SetUp();
        provide("edback.pcx", fileBytes(kBackground));
    }

    // At 960x720 a screen pixel x spans window columns 3x to 3x + 2, and a row y the window
    // rows 3.6y to 3.6(y + 1): the window point at its centre.
    static std::vector<std::string> at(int x, int y) {
        return {"mousemove", "--sync", std::to_string(x * 3 + 1),
                std::to_string((y * 36 + 18) / 10)};
    }

    bool mouse(WindowProgram& program, const std::vector<std::vector<std::string>>& steps) {
        for (const std::vector<std::string>& step : steps) {
            std::vector<std::string> argv = {"xdotool"};
            if (step.front() == "mousemove") {
                argv.insert(argv.end(), {"mousemove", "--window", program.windowId()});
                argv.insert(argv.end(), step.begin() + 1, step.end());
            } else {
                argv.insert(argv.end(), step.begin(), step.end());
            }
            if (runTool(argv, display()).exitCode != 0)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
        }
        return true;
    }

    std::string title(const WindowProgram& program) {
        return runTool({"xprop", "-id", program.windowId(), "_NET_WM_NAME"}, display()).out;
    }

    // The title once it holds part, or the last one seen.
    std::string waitForTitle(const WindowProgram& program, const std::string& part) {
        std::string shown;
        for (int i = 0; i < 100 && shown.find(part) == std::string::npos; ++i) {
            shown = title(program);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return shown;
    }
};

TEST_F(QxeditorMouseWindowTest, ClicksAndDragsWriteWhatTheKeysWrite) {
    // A drag of set B colour 2 over five cells, the start of player one clicked to its
    // pixel, a click placing nothing (no kind after a start), then colour 4 clicked.
    ToolResult headless = runHeadless(
        kEditor, {"level1"},
        "<Enter>b2<Right*3><Down*3><Space><Right><Space><Right><Space><Right><Space><Right>"
        "<Space>!<Right*15><Down*60><Space>n<Left*7><Down>4<Space><Shot placed>Q");
    ASSERT_EQ(headless.exitCode, 0) << headless.err;

    WindowProgram program(kEditor, {"level1"}, windowFolder(), display(), {"QX_GUIDES=yes"});
    ASSERT_TRUE(program.waitForWindow("qxeditor")) << program.standardError();
    ASSERT_TRUE(program.pressKeys({"Return", "b", "2"}));
    // The author sees the editing screen before reaching for the mouse.
    waitForTitle(program, "brick B2");
    ASSERT_TRUE(mouse(program, {at(50, 45), {"mousedown", "1"}, at(90, 45), {"mouseup", "1"}}));
    ASSERT_TRUE(program.pressKeys({"shift+1"}));
    ASSERT_TRUE(mouse(program, {at(100, 100), {"click", "1"}}));
    ASSERT_TRUE(program.pressKeys({"space", "n"}));
    // Other buttons, the wheel and clicks beside the field do nothing to the level.
    ASSERT_TRUE(mouse(program, {at(3, 3),
                                {"click", "1"},
                                at(200, 150),
                                {"click", "3"},
                                {"click", "4"},
                                {"click", "5"},
                                at(30, 110),
                                {"click", "1"}}));
    ASSERT_TRUE(program.pressKeys({"4", "space"}));

    // The pointer's cell in the title while it is over the field.
    ASSERT_TRUE(mouse(program, {at(123, 77)}));
    const std::string wanted = " - pointer 115,70";
    std::string shown = waitForTitle(program, wanted);
    EXPECT_NE(shown.find("qxeditor - LEVEL1.QX - 25,110 - brick B4 - start position: 1" + wanted),
              std::string::npos)
        << shown;
    // The guides outline the pointer's cell faintly: just left of the cell (115, 70), at
    // window column 3 * 115 - 1, the picture is lighter while the pointer is over it.
    const auto leftOfCell = [&] {
        const std::optional<RgbImage> window = program.screenshot();
        EXPECT_TRUE(window);
        const size_t at = (static_cast<size_t>(270) * window->width + 344) * 3;
        return window ? window->pixels[at] + window->pixels[at + 1] + window->pixels[at + 2] : 0;
    };
    const int outlined = leftOfCell();
    ASSERT_TRUE(mouse(program, {at(3, 3)}));
    int plain = leftOfCell();
    for (int i = 0; i < 50 && plain >= outlined; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        plain = leftOfCell();
    }
    EXPECT_GT(outlined, plain) << "the pointer's cell is outlined";
    for (int i = 0; i < 100 && shown.find("pointer") != std::string::npos; ++i) {
        shown = title(program);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(shown.find("pointer"), std::string::npos) << "off the field: " << shown;

    ASSERT_TRUE(program.pressKeys({"ctrl+F7"}));
    expectShows(program, "placed");
    ASSERT_TRUE(program.pressKeys({"shift+q"}));
    EXPECT_EQ(program.waitForExit(), 0) << program.standardError();
    EXPECT_EQ(fileBytes(windowFolder() / "LEVEL1.QX"), fileBytes(headlessFolder() / "LEVEL1.QX"));
}

// What an author trips over, told in the title: the help key in the first seconds, what
// BACKSPACE took back, the direction awaited and Caps Lock, which makes the letters count
// for nothing there; Ctrl+/ shows the added keys over the picture.
TEST_F(QxeditorMouseWindowTest, TheTitleAndTheHelpTellWhatAnAuthorNeeds) {
    ToolResult headless =
        runHeadless(kEditor, {"level1"}, "<Enter><Space>3<Bksp>!<Space>Nn<Shot done>Q");
    ASSERT_EQ(headless.exitCode, 0) << headless.err;

    WindowProgram program(kEditor, {"level1"}, windowFolder(), display());
    ASSERT_TRUE(program.waitForWindow("qxeditor")) << program.standardError();
    EXPECT_NE(waitForTitle(program, "Ctrl+/: help").find(" - Ctrl+/: help"), std::string::npos);
    ASSERT_TRUE(program.pressKeys({"Return", "space", "3", "BackSpace"}));
    EXPECT_NE(waitForTitle(program, "undid: ").find("start position - undid: brick kind A3"),
              std::string::npos);
    ASSERT_TRUE(program.pressKeys({"shift+1", "space"}));
    EXPECT_NE(waitForTitle(program, "type n").find("placing player 1 - type n, s, e or w - "),
              std::string::npos);
    ASSERT_TRUE(program.pressKeys({"Caps_Lock"}));
    EXPECT_NE(waitForTitle(program, "CAPS").find(" - CAPS LOCK is on"), std::string::npos);
    ASSERT_TRUE(program.pressKeys({"n", "Caps_Lock"}));
    EXPECT_EQ(waitForTitle(program, "no CAPS").find("CAPS"), std::string::npos);
    ASSERT_TRUE(program.pressKeys({"n"}));
    expectShows(program, "done");

    // The help covers the middle of the picture until Ctrl+/ again.
    ASSERT_TRUE(program.pressKeys({"ctrl+slash"}));
    std::string why;
    bool covered = false;
    for (int i = 0; i < 100 && !covered; ++i) {
        const std::optional<RgbImage> window = program.screenshot();
        ASSERT_TRUE(window);
        covered = !showsPicture(*window, shot("done"), std::nullopt, why);
        if (!covered)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(covered) << "the help shows over the picture";
    ASSERT_TRUE(program.pressKeys({"ctrl+slash"}));
    expectShows(program, "done");
    ASSERT_TRUE(program.pressKeys({"shift+q"}));
    EXPECT_EQ(program.waitForExit(), 0) << program.standardError();
    EXPECT_EQ(fileBytes(windowFolder() / "LEVEL1.QX"), fileBytes(headlessFolder() / "LEVEL1.QX"));
}

}  // namespace
}  // namespace qx::xtest
