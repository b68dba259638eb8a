// The ways in from a desktop in a real window: the level chooser typed at with real key
// events, and a file manager's --open of a file that is no level, refused in a message box
// since nobody reads that standard error.
#include <chrono>
#include <thread>

#include "tests/hosts/window/window_e2e_fixture.h"

namespace qx::xtest {
namespace {

const std::filesystem::path kEditor = std::filesystem::path(QX_BIN_DIR) / "qxeditor";
const std::string kLevel = "#1\r\n$1\r\n15\r\n10\r\nn\r\n";

// With a window manager, which gives the message box the focus as a desktop does.
class DesktopWindowTest : public WindowE2eTest {
  protected:
    DesktopWindowTest() : WindowE2eTest(true) {}
};

TEST_F(DesktopWindowTest, TheChooserContinuesTheLevelChosen) {
    provide("castle.qx", kLevel);
    ToolResult headless = runHeadless(kEditor, {"--continue", "castle"}, "<Enter><Right>5<Space>Q");
    ASSERT_EQ(headless.exitCode, 0) << headless.err;

    WindowProgram program(kEditor, {"--choose"}, windowFolder(), display());
    ASSERT_TRUE(program.waitForWindow("qxeditor")) << program.standardError();
    ASSERT_TRUE(program.pressKeys({"Return", "Return", "Right", "5", "space", "shift+q"}));
    EXPECT_EQ(program.waitForExit(), 0) << program.standardError();
    EXPECT_EQ(fileBytes(windowFolder() / "castle.qx"), fileBytes(headlessFolder() / "castle.qx"));
    EXPECT_NE(fileBytes(windowFolder() / "castle.qx"), kLevel);
}

TEST_F(DesktopWindowTest, AFileOfNoLevelsNameIsRefusedInAMessageBox) {
    provide("my level.qx", kLevel);
    WindowProgram program(kEditor, {"--open", (windowFolder() / "my level.qx").string()},
                          windowFolder(), display());
    // The box, drawn by SDL, has its name only as UTF-8, which xdotool's search does not
    // read: it is found as the window that has the focus. ENTER presses its OK button.
    bool boxShown = false;
    for (int i = 0; i < 200 && !boxShown; ++i) {
        const ToolResult active =
            runTool({"xdotool", "getactivewindow", "getwindowname"}, display());
        boxShown = active.exitCode == 0 && active.out == "qxeditor\n";
        if (!boxShown)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(boxShown) << "no message box: " << program.standardError();
    ASSERT_FALSE(program.waitForExit(std::chrono::milliseconds(300)).has_value())
        << "the program ended without waiting for its message box";
    ASSERT_TRUE(program.pressKeys({"Return"}));
    EXPECT_EQ(program.waitForExit(), 2) << program.standardError();
    EXPECT_NE(program.standardError().find("qxeditor: --open: \"my level.qx\" is no name"),
              std::string::npos)
        << program.standardError();
    EXPECT_EQ(fileBytes(windowFolder() / "my level.qx"), kLevel);
}

}  // namespace
}  // namespace qx::xtest
