// qxsetup in a real window on a private X server, typed at with real key events, against
// the same keys on the headless host: the same pictures, files and exit codes.
#include <algorithm>
#include <chrono>
#include <sstream>
#include <thread>

#include "pc/adapter.h"
#include "pc/cp437.h"
#include "tests/hosts/window/window_e2e_fixture.h"

namespace qx::xtest {
namespace {

const std::filesystem::path kSetup = std::filesystem::path(QX_BIN_DIR) / "qxsetup";

const std::string kSetupFile =
    "3\r\n1000\r\n20\r\n50\r\n10\r\n10\r\n100\r\n3\r\n500\r\n1\r\n500\r\n1000\r\n300\r\n";

using QxsetupWindowTest = WindowE2eTest;

class QxsetupDesktopTest : public WindowE2eTest {
  protected:
    QxsetupDesktopTest() : WindowE2eTest(true) {}
};

std::vector<std::string> repeated(const std::string& key, int count) {
    return std::vector<std::string>(static_cast<size_t>(count), key);
}

std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (const auto& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// A window named name other than the one given (ids in decimal), from the whole window
// tree: xdotool does not find windows whose name is of the UTF-8 type only.
std::string otherWindowNamed(const std::string& name, const std::string& known,
                             const std::string& display) {
    ToolResult tree = runTool({"xwininfo", "-root", "-tree"}, display);
    std::istringstream lines(tree.out);
    std::string line;
    while (std::getline(lines, line)) {
        size_t id = line.find("0x");
        if (id == std::string::npos || line.find(" \"" + name + "\":", id) == std::string::npos)
            continue;
        std::string decimal = std::to_string(std::stoul(line.substr(id), nullptr, 16));
        if (decimal != known)
            return decimal;
    }
    return {};
}

// A setup file EXIT AND SAVE cannot write is named in the window's title from the start.
TEST_F(QxsetupWindowTest, TheTitleSaysWhatCannotBeSaved) {
    provide("setup.qx1", kSetupFile);
    std::filesystem::permissions(windowFolder() / "setup.qx1",
                                 std::filesystem::perms::owner_read |
                                     std::filesystem::perms::group_read |
                                     std::filesystem::perms::others_read);
    WindowProgram program(kSetup, {}, windowFolder(), display());
    ASSERT_TRUE(program.waitForWindow("qxsetup")) << program.standardError();
    const std::string title = "qxsetup - setup.qx1 - CANNOT BE SAVED HERE: setup.qx1: is read-only";
    std::string shown;
    for (int i = 0; i < 100 && shown.find(title) == std::string::npos; ++i) {
        shown = runTool({"xprop", "-id", program.windowId(), "_NET_WM_NAME"}, display()).out;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The title may still name the help key of the first seconds after it.
    EXPECT_TRUE(shown == "_NET_WM_NAME(UTF8_STRING) = \"" + title + "\"\n" ||
                shown == "_NET_WM_NAME(UTF8_STRING) = \"" + title + " - Ctrl+/: help\"\n")
        << shown;
    ASSERT_TRUE(program.pressKeys({"Escape"}));
    EXPECT_EQ(program.waitForExit(), 0) << program.standardError();
    EXPECT_NE(program.standardError().find("EXIT AND SAVE cannot write setup.qx1: is read-only"),
              std::string::npos)
        << program.standardError();
}

TEST_F(QxsetupWindowTest, ASessionWritesWhatTheHeadlessSessionWrites) {
    provide("setup.qx1", kSetupFile);
    provide("p2keys.qx1", "old keys of player 2");
    // Player 1's keys (one of them Shift+1), a value changed on each value screen, then
    // EXIT AND SAVE.
    ToolResult headless = runHeadless(kSetup, {},
                                      "<Shot start><Enter>wsadmb!<Space>"
                                      "<Down*2><Enter><Right><Down><Right*5><Esc>"
                                      "<Down*3><Enter><Left><Down*6><Right><Shot options><Esc>"
                                      "<Down*4><Enter><Right*2><Esc><Down*5><Enter>");
    ASSERT_EQ(headless.exitCode, 0) << headless.err;

    WindowProgram program(kSetup, {}, windowFolder(), display());
    ASSERT_TRUE(program.waitForWindow("qxsetup")) << program.standardError();
    expectShows(program, "start");
    ASSERT_TRUE(program.pressKeys(joined({
        {"Return", "w", "s", "a", "d", "m", "b", "shift+1", "space"},
        {"Down", "Down", "Return", "Right", "Down"},
        repeated("Right", 5),
        {"Escape", "Down", "Down", "Down", "Return", "Left"},
        repeated("Down", 6),
        {"Right"},
    })));
    expectShows(program, "options");
    ASSERT_TRUE(program.pressKeys(joined({
        {"Escape", "Down", "Down", "Down", "Down", "Return", "Right", "Right", "Escape"},
        repeated("Down", 5),
        {"Return"},
    })));
    EXPECT_EQ(program.waitForExit(), 0) << program.standardError();

    for (const char* name : {"setup.qx1", "p1keys.qx1", "p2keys.qx1"}) {
        EXPECT_EQ(fileBytes(windowFolder() / name), fileBytes(headlessFolder() / name)) << name;
    }
    EXPECT_EQ(fileBytes(windowFolder() / "p1keys.qx1"), "w\r\ns\r\na\r\nd\r\nm\r\nb\r\n!\r\n \r\n");
    EXPECT_NE(fileBytes(windowFolder() / "setup.qx1"), kSetupFile);
}

TEST_F(QxsetupWindowTest, EscLeavesTheFilesAsTheyWere) {
    provide("setup.qx1", kSetupFile);
    WindowProgram program(kSetup, {}, windowFolder(), display());
    ASSERT_TRUE(program.waitForWindow("qxsetup")) << program.standardError();
    ASSERT_TRUE(program.pressKeys(
        {"Return", "w", "Escape", "Down", "Down", "Return", "Right", "Escape", "Escape"}));
    EXPECT_EQ(program.waitForExit(), 0) << program.standardError();
    EXPECT_EQ(fileBytes(windowFolder() / "setup.qx1"), kSetupFile);
    EXPECT_FALSE(std::filesystem::exists(windowFolder() / "p1keys.qx1"));
}

// The first text row of a headless text snapshot (its .txt and .attr) as the text mode
// shows it in the colours it starts with, whatever the program did to the registers.
RgbImage firstRowInTextModeColours(const std::string& text, const std::string& attributes) {
    Adapter adapter;
    adapter.setMode(kTextMode);
    adapter.cursorStart = 0x20;
    const std::string row = text.substr(0, text.find('\n'));
    size_t position = 0;
    for (int column = 0; column < kTextColumns && position < row.size(); ++column) {
        std::optional<char32_t> character = decodeUtf8(row, position);
        TextCell& cell = adapter.text[static_cast<size_t>(column)];
        cell.character = unicodeToCp437(character.value_or(U'?')).value_or('?');
        cell.attribute =
            static_cast<uint8_t>(std::stoi(attributes.substr(2 * column, 2), nullptr, 16));
    }
    RgbImage screen;
    renderScreen(adapter, BlinkPhase{}, screen);
    screen.height = kCellHeight;
    screen.pixels.resize(static_cast<size_t>(screen.width) * kCellHeight * 3);
    return screen;
}

// Without a terminal to read them in, the lines a program leaves when it ends are shown
// in a message box as well; the program ends when the box is closed.
TEST_F(QxsetupDesktopTest, AMissingSetupFileIsReportedInAMessageBox) {
    ToolResult headless = runHeadless(kSetup, {}, "<Esc>");
    ASSERT_EQ(headless.exitCode, 2);

    WindowProgram program(kSetup, {}, windowFolder(), display());
    ASSERT_TRUE(program.waitForWindow("qxsetup")) << program.standardError();
    std::string box;
    for (int i = 0; i < 400 && box.empty(); ++i) {
        box = otherWindowNamed("qxsetup", program.windowId(), display());
        if (box.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_FALSE(box.empty()) << "no message box; " << program.standardError();
    EXPECT_FALSE(program.waitForExit(std::chrono::milliseconds(300)))
        << "ended before the box was closed";
    // Behind the box the window shows the report that the program wrote on its screen,
    // which it had blacked out: as the text mode shows it in its own colours.
    const RgbImage report =
        firstRowInTextModeColours(fileBytes(shots() / "end.txt"), fileBytes(shots() / "end.attr"));
    std::optional<RgbImage> window = program.screenshot();
    ASSERT_TRUE(window);
    std::optional<RgbImage> shown = samplePicture(*window, 720, 400);
    ASSERT_TRUE(shown);
    shown->height = kCellHeight;
    shown->pixels.resize(report.pixels.size());
    EXPECT_TRUE(shown->pixels == report.pixels) << "the window does not show the report";
    EXPECT_EQ(program.standardError(), headless.err);
    ASSERT_EQ(runTool({"xdotool", "windowfocus", "--sync", box}, display()).exitCode, 0);
    ASSERT_EQ(runTool({"xdotool", "key", "Return"}, display()).exitCode, 0);
    EXPECT_EQ(program.waitForExit(), 2);
}

}  // namespace
}  // namespace qx::xtest
