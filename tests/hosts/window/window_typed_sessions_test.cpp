// The same editor session typed into a real window many times, each level file against
// the headless run of the same keys: a key the window host loses, doubles or invents in
// one session out of many shows here. QX_TYPED_SESSIONS=N types N sessions (default 6,
// so that ./test.sh stays quick; a search for a rare fault takes 200 or more).
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/hosts/window/window_e2e_fixture.h"

namespace qx::xtest {
namespace {

const std::filesystem::path kEditor = std::filesystem::path(QX_BIN_DIR) / "qxeditor";
const std::filesystem::path kBackground = std::filesystem::path(QX_ASSETS_DIR) / "edback.pcx";

int sessionCount() {
    const char* wanted = std::getenv("QX_TYPED_SESSIONS");
    const int count = wanted ? std::atoi(wanted) : 0;
    return count > 0 ? count : 6;
}

// How a person types the session: at once (the keys wait in the queue through the fades),
// or with a pause after ENTER until the editing screen is there, or a key at a time.
enum class Pace { AtOnce, PauseAfterEnter, KeyByKey };

using TypedSessionsTest = WindowE2eTest;

TEST_F(TypedSessionsTest, EverySessionWritesWhatTheHeadlessSessionWrites) {
    // ENTER, bricks placed with arrows and SPACE, then a start position, so that Q ends
    // the session once every key has been read.
    const std::vector<std::string> bricks = {"Right", "Right", "Right", "Down",  "Down",
                                             "space", "Right", "space", "Right", "space"};
    const std::vector<std::string> end = {"shift+1", "space", "n", "shift+q"};
    provide("edback.pcx", fileBytes(kBackground));
    ToolResult headless =
        runHeadless(kEditor, {"level1"},
                    "<Enter><Right*3><Down*2><Space><Right><Space><Right><Space>!<Space>nQ");
    ASSERT_EQ(headless.exitCode, 0) << headless.err;
    const std::string expected = fileBytes(headlessFolder() / "LEVEL1.QX");
    ASSERT_FALSE(expected.empty());

    const int sessions = sessionCount();
    int differing = 0;
    for (int session = 0; session < sessions; ++session) {
        const Pace pace = static_cast<Pace>(session % 3);
        const std::filesystem::path folder = windowFolder() / ("session" + std::to_string(session));
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(kBackground, folder / "edback.pcx");
        WindowProgram program(kEditor, {"level1"}, folder, display());
        ASSERT_TRUE(program.waitForWindow("qxeditor")) << program.standardError();
        if (pace == Pace::AtOnce) {
            std::vector<std::string> keys = {"Return"};
            keys.insert(keys.end(), bricks.begin(), bricks.end());
            keys.insert(keys.end(), end.begin(), end.end());
            ASSERT_TRUE(program.pressKeys(keys));
        } else {
            ASSERT_TRUE(program.pressKeys({"Return"}));
            // The help screen's fade-out and the picture's fade-in take two seconds.
            std::this_thread::sleep_for(std::chrono::milliseconds(2200));
            if (pace == Pace::PauseAfterEnter) {
                ASSERT_TRUE(program.pressKeys(bricks));
            } else {
                for (const std::string& key : bricks)
                    ASSERT_TRUE(program.pressKeys({key}));
            }
            ASSERT_TRUE(program.pressKeys(end));
        }
        EXPECT_EQ(program.waitForExit(), 0) << "session " << session << program.standardError();
        const std::string written = fileBytes(folder / "LEVEL1.QX");
        if (written != expected) {
            ++differing;
            ADD_FAILURE() << "session " << session << " (pace " << static_cast<int>(pace)
                          << ") wrote\n"
                          << written << "\ninstead of\n"
                          << expected;
        }
    }
    EXPECT_EQ(differing, 0) << differing << " of " << sessions << " sessions differ";
}

}  // namespace
}  // namespace qx::xtest
