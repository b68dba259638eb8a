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

}  // namespace
}  // namespace qx::xtest
