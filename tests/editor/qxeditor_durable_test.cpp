// Records reach the disk: the real editor, headless under strace, ending every way it can
// end; after the last change to the level file comes a flush of that file (fdatasync or
// fsync), and the flushes are far fewer than the records; and in a terminal, the records
// typed last reach the disk within about a second while the editor waits for keys.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/editor/editor_test_support.h"
#include "tests/hosts/terminal/tmux_session.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_folder.h"

namespace qx {
namespace {

using test::readFile;
using test::TempFolder;
using test::writeFile;

std::string straceHex(const std::string& text) {
    std::string hex;
    for (const char c : text) {
        char buffer[5];
        std::snprintf(buffer, sizeof buffer, "\\x%02x", static_cast<unsigned char>(c));
        hex += buffer;
    }
    return hex;
}

// What a trace tells of the level file: its changes (writes, cuts) and flushes, in order.
struct FileEvents {
    int changes = 0;
    int flushes = 0;
    bool flushedAfterLastChange = false;
};

FileEvents eventsOf(const std::string& trace, const std::string& name) {
    const std::string hexName = straceHex(name) + "\"";
    const std::string hexTemporary = straceHex(".qxtools-save-");
    std::set<std::string> fds;
    FileEvents events;
    std::istringstream lines(trace);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t open = line.find('(');
        if (open == std::string::npos)
            continue;
        const std::string call = line.substr(0, open);
        const std::string fd = line.substr(open + 1, line.find_first_of(",)", open) - open - 1);
        if (call == "openat" && (line.find(hexName) != std::string::npos ||
                                 line.find(hexTemporary) != std::string::npos)) {
            fds.insert(line.substr(line.rfind("= ") + 2));
        } else if (!fds.contains(fd)) {
            continue;
        } else if (call == "write" || call == "ftruncate") {
            ++events.changes;
            events.flushedAfterLastChange = false;
        } else if (call == "fdatasync" || call == "fsync") {
            ++events.flushes;
            events.flushedAfterLastChange = true;
        } else if (call == "close") {
            fds.erase(fd);
        }
    }
    return events;
}

TEST(DurableTest, EveryWayOutLeavesTheRecordsOnTheDisk) {
    struct Case {
        std::string name;
        bool continuing;
        std::string keys;
        std::string inject;  // strace's inject= for the case, or none
        int exitCode;
    };
    std::string bricks;
    for (int i = 0; i < 20; ++i)
        bricks += "1<Space><Right>";
    const Case cases[] = {
        {"Q", false, "<Enter>" + bricks + "!<Space>nQ", "", 0},
        {"ESC, continued", true, "<Enter>" + bricks + "<Esc>", "", 0},
        {"undo, then Ctrl-Break", false, "<Enter>" + bricks + "<Bksp><Break>", "", 255},
        {"Ctrl-Break", false, "<Enter>" + bricks + "<Break>", "", 255},
        {"SIGTERM", false, "<Enter>" + bricks + "Q", "write:signal=TERM:when=8", 128 + SIGTERM},
        {"SIGHUP", false, "<Enter>" + bricks + "Q", "write:signal=HUP:when=8", 128 + SIGHUP},
        {"SIGINT", false, "<Enter>" + bricks + "Q", "write:signal=INT:when=8", 128 + SIGINT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        TempFolder aux;
        test::installBackground(folder.path());
        if (c.continuing)
            writeFile(folder / "LVL.QX", test::levelText({"#1", "$1", "45", "50", "e"}));
        const std::string trace = (aux / "trace.txt").string();
        std::vector<std::string> launcher = test::straceLauncher(
            trace, {"-xx", "-e", "trace=openat,write,ftruncate,fdatasync,fsync,close"});
        if (!c.inject.empty())
            launcher.insert(launcher.end(), {"-e", "inject=" + c.inject});
        writeFile(aux / "keys.txt", c.keys);
        const test::ProgramResult result = test::runProgram(
            "qxeditor",
            c.continuing ? std::vector<std::string>{"--continue", "lvl"}
                         : std::vector<std::string>{"lvl"},
            folder.path(), aux.path(),
            {"QX_VIDEO=headless", "QX_KEYS=" + (aux / "keys.txt").string()}, launcher);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
        const FileEvents events = eventsOf(readFile(trace), "LVL.QX");
        EXPECT_GE(events.changes, c.inject.empty() ? 20 : 6);
        EXPECT_TRUE(events.flushedAfterLastChange) << readFile(trace);
        // At most one flush a second while records come, not one a record.
        EXPECT_LT(events.flushes, events.changes / 2) << events.flushes << " flushes";
    }
}

// While a person pauses, the records typed last reach the disk within about a second, the
// editor still running: in a tmux pane, under strace.
TEST(DurableTest, RecordsLastWithinASecondWhileTheEditorWaits) {
    TempFolder folder;
    TempFolder aux;
    test::installBackground(folder.path());
    const std::string trace = (aux / "trace.txt").string();
    test::TmuxSession session(320, 100, folder.path(), {"QX_VIDEO=terminal"},
                              {"strace", "-qq", "-xx", "-o", trace, "-e",
                               "trace=openat,write,ftruncate,fdatasync,fsync,close",
                               std::string(QX_BIN_DIR) + "/qxeditor", "lvl"});
    ASSERT_TRUE(test::TmuxSession::waitFor(
        [&] { return session.captureWithColors().find("PRESS ENTER") != std::string::npos; }));
    session.sendKeys({"Enter"});
    ASSERT_TRUE(test::TmuxSession::waitFor([&] { return folder.exists("LVL.QX"); }));
    session.sendKeys({"2", "Space", "Right", "3", "Space"});
    ASSERT_TRUE(test::TmuxSession::waitFor(
        [&] { return readFile(folder / "LVL.QX").size() == 4 + 2 * (4 + 8); }));
    // Flushed by now, although no key came after the last record.
    EXPECT_TRUE(test::TmuxSession::waitFor(
        [&] { return eventsOf(readFile(trace), "LVL.QX").flushedAfterLastChange; },
        std::chrono::milliseconds(2500)));
    const FileEvents events = eventsOf(readFile(trace), "LVL.QX");
    EXPECT_EQ(events.changes, 5);
}

}  // namespace
}  // namespace qx
