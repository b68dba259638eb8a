// Two runs on one level, through the real programs: an editor held open in a terminal (a
// tmux pane, typed into as a person types), and a second editor, qxlevel or another
// program acting on the same level file meanwhile.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/editor/editor_test_support.h"
#include "tests/hosts/terminal/tmux_session.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_folder.h"

namespace qx {
namespace {

using test::levelText;
using test::readFile;
using test::TempFolder;
using test::TmuxSession;
using test::writeFile;

const std::string kBin = QX_BIN_DIR;
const std::string kLevel = levelText({"#1", "15", "10", "25", "10", "$1", "45", "50", "e"});
constexpr int kInUseExitCode = 32;
constexpr int kChangedExitCode = 65;

// Whether some process holds a lock on the file, asked without taking one.
bool locked(const std::filesystem::path& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    const bool held = fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    close(fd);
    return held;
}

// An editor in a tmux pane of folder, through a shell that keeps its exit status.
class EditorInPane {
  public:
    EditorInPane(const TempFolder& folder, const std::vector<std::string>& words)
        : session_(320, 100, folder.path(), {"QX_VIDEO=terminal", "COLORTERM=truecolor"},
                   command(words)) {}

    bool showsHelp() {
        return TmuxSession::waitFor(
            [&] { return session_.captureWithColors().find("PRESS ENTER") != std::string::npos; });
    }
    void type(const std::vector<std::string>& keys) { session_.sendKeys(keys); }
    bool ended() {
        return TmuxSession::waitFor([&] { return records_.exists("status"); });
    }
    int exitStatus() const { return std::stoi(records_.read("status")); }
    std::string shown() { return session_.captureWithColors(); }
    pid_t pid() const { return static_cast<pid_t>(std::stol("0" + records_.read("pid"))); }

  private:
    std::vector<std::string> command(std::vector<std::string> words) const {
        // The editor is started by a shell that tells its process id, then becomes it.
        const std::string records = records_.path().string();
        std::vector<std::string> wrapper = {"/bin/sh", "-c",
                                            "sh -c 'echo $$ > \"$0\"; exec \"$@\"' '" + records +
                                                "/pid' \"$@\"; echo $? > '" + records +
                                                "/status'; exec sleep 600",
                                            "sh", kBin + "/qxeditor"};
        wrapper.insert(wrapper.end(), words.begin(), words.end());
        return wrapper;
    }

    TempFolder records_;  // before session_, which uses it
    TmuxSession session_;
};

// Types a brick kind and places a brick, each record on the disk before the next key.
bool placeBrick(EditorInPane& editor, const std::filesystem::path& level) {
    for (const std::string key : {"1", "Space"}) {
        const size_t length = readFile(level).size();
        editor.type({key});
        if (!TmuxSession::waitFor([&] { return readFile(level).size() > length; }))
            return false;
    }
    return true;
}

// Editor A holds a level open (continued, or new and past its help screen); every way of
// opening it a second time is refused at once, naming the level, and writes nothing; A
// then takes back its records and leaves with ESC, and the level is as it was.
TEST(TwoEditorsTest, ASecondEditorIsRefusedAndTheFirstKeepsTheLevel) {
    struct Second {
        std::string name;
        std::vector<std::string> words;
        std::string keys;
    };
    const std::string keep = "<Enter><Space><Right><Space><Right><Space>Q";
    for (const bool continuing : {true, false}) {
        SCOPED_TRACE(continuing ? "continued" : "new");
        TempFolder folder;
        TempFolder aux;
        test::installBackground(folder.path());
        const std::filesystem::path level = folder / "LVL.QX";
        if (continuing)
            writeFile(level, kLevel);
        EditorInPane first(folder, continuing ? std::vector<std::string>{"--continue", "lvl"}
                                              : std::vector<std::string>{"lvl"});
        ASSERT_TRUE(first.showsHelp());
        first.type({"Enter"});
        ASSERT_TRUE(TmuxSession::waitFor([&] { return locked(level); }));
        const std::string before = readFile(level);

        const Second seconds[] = {
            {"--continue", {"--continue", "lvl"}, keep},
            {"a new level of that name", {"lvl"}, "<Enter>!<Space>nQ"},
            {"--open", {"--open", level.string()}, keep},
            {"the chooser's ENTER", {"--choose"}, "lvl<Enter>" + keep},
        };
        for (const Second& second : seconds) {
            SCOPED_TRACE(second.name);
            const std::filesystem::path keys = aux / "keys.txt";
            writeFile(keys, second.keys);
            const test::ProgramResult result = test::runProgram(
                "qxeditor", second.words, folder.path(), aux.path(),
                {"QX_VIDEO=headless", "QX_KEYS=" + keys.string(),
                 "QX_SHOTS=" + (aux / "shots").string(), "XDG_CONFIG_HOME=" + aux.path().string()});
            EXPECT_EQ(result.exitCode, kInUseExitCode) << result.err;
            EXPECT_NE(result.err.find("\"LVL.QX\" IS OPEN IN ANOTHER EDITOR"), std::string::npos)
                << result.err;
            EXPECT_EQ(readFile(level), before);
        }
        {
            // A second editor in a terminal of its own.
            EditorInPane second(folder, {"--continue", "lvl"});
            ASSERT_TRUE(second.ended());
            EXPECT_EQ(second.exitStatus(), kInUseExitCode);
            EXPECT_NE(second.shown().find("IS OPEN IN ANOTHER EDITOR"), std::string::npos);
        }

        // A places a brick, takes it back and one old record more, and leaves with ESC.
        ASSERT_TRUE(placeBrick(first, level));
        first.type({"BSpace", "BSpace", "BSpace"});
        // Three records back: the brick, its kind, and for a continued level an old one.
        ASSERT_TRUE(TmuxSession::waitFor([&] {
            const size_t now = readFile(level).size();
            return continuing ? now < before.size() : now == before.size();
        }));
        first.type({"Escape"});
        ASSERT_TRUE(first.ended());
        EXPECT_EQ(first.exitStatus(), 0);
        EXPECT_EQ(std::filesystem::exists(level), continuing);
        if (continuing) {
            EXPECT_EQ(readFile(level), kLevel);
        }
    }
}

// An editor killed outright leaves nothing that blocks: the system dropped its lock with
// the process, and the next editor continues the level at once.
TEST(TwoEditorsTest, AKilledEditorLeavesNothingThatBlocks) {
    TempFolder folder;
    TempFolder aux;
    test::installBackground(folder.path());
    const std::filesystem::path level = folder / "LVL.QX";
    writeFile(level, kLevel);
    EditorInPane killed(folder, {"--continue", "lvl"});
    ASSERT_TRUE(killed.showsHelp());
    killed.type({"Enter"});
    ASSERT_TRUE(placeBrick(killed, level));
    ASSERT_EQ(kill(killed.pid(), SIGKILL), 0);
    ASSERT_TRUE(killed.ended());
    EXPECT_FALSE(locked(level));
    const std::string left = readFile(level);
    const test::ProgramResult result = test::runHeadless(
        "qxeditor", {"--continue", "lvl"}, "<Enter><BkSp><Esc>", folder.path(), aux.path());
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(readFile(level), left);
}

// The editor never cuts back nor deletes bytes it did not write, nor writes a record after
// another program's: when another program has written the level file meanwhile, BACKSPACE,
// ESC and a new record stop the editor with a clear error and leave the file exactly as the
// other program left it.
TEST(TwoEditorsTest, NothingIsCutBackThatAnotherProgramWrote) {
    struct Case {
        std::string name;
        bool continuing;
        // What the other program does to the file (after A chose a kind and placed a brick).
        std::string (*change)(const std::string& bytes);
        std::string key;
    };
    const Case cases[] = {
        {"records added, undo", true, [](const std::string& b) { return b + "#0\r\n"; }, "BSpace"},
        {"records added, a brick", true, [](const std::string& b) { return b + "#0\r\n"; },
         "Space"},
        {"records added, ESC", true, [](const std::string& b) { return b + "#0\r\n"; }, "Escape"},
        {"same length, other bytes, ESC", true,
         [](const std::string& b) { return b.substr(0, b.size() - 3) + "w\r\n"; }, "Escape"},
        {"cut shorter, undo", true, [](const std::string& b) { return b.substr(0, 4); }, "BSpace"},
        {"new level, records added, ESC", false, [](const std::string& b) { return b + "#0\r\n"; },
         "Escape"},
        {"new level, other bytes, undo", false,
         [](const std::string& b) { return b.substr(0, b.size() - 4) + "99\r\n"; }, "BSpace"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        test::installBackground(folder.path());
        const std::filesystem::path level = folder / "LVL.QX";
        if (c.continuing)
            writeFile(level, kLevel);
        EditorInPane editor(folder, c.continuing ? std::vector<std::string>{"--continue", "lvl"}
                                                 : std::vector<std::string>{"lvl"});
        ASSERT_TRUE(editor.showsHelp());
        editor.type({"Enter"});
        ASSERT_TRUE(TmuxSession::waitFor([&] { return locked(level); }));
        ASSERT_TRUE(placeBrick(editor, level));

        // Written in place, as another program that knows nothing of the editor writes.
        const std::string changed = c.change(readFile(level));
        {
            std::ofstream out(level, std::ios::binary | std::ios::in | std::ios::out);
            out.write(changed.data(), static_cast<std::streamsize>(changed.size()));
        }
        std::filesystem::resize_file(level, changed.size());
        editor.type({c.key});
        ASSERT_TRUE(editor.ended());
        EXPECT_EQ(editor.exitStatus(), kChangedExitCode);
        EXPECT_NE(editor.shown().find("CHANGED BY ANOTHER PROGRAM"), std::string::npos);
        ASSERT_TRUE(std::filesystem::exists(level));
        EXPECT_EQ(readFile(level), changed);
    }
}

// qxlevel reads a level while an editor writes it, taking no lock and waiting for none: a
// record not yet whole at the end of a file an editor holds is told as being written; the
// same bytes with no editor, or a fault before the last record, are a broken file.
TEST(TwoEditorsTest, QxlevelTellsARecordBeingWrittenFromABrokenFile) {
    struct Case {
        std::string tail;    // after the level's bytes
        bool atTheEnd;       // the fault lies in the last record only
        std::string broken;  // what check says of the file without an editor
    };
    const Case cases[] = {
        {"15\r", true, "LVL.QX:10: line ends with CR alone, not CR LF"},
        {"15\r\n", true, "LVL.QX:10: brick at x 15 cut short at the end of the file"},
        {"$2\r\n45", true, "LVL.QX:11: text after the last line end"},
        {"1", true, "LVL.QX:10: text after the last line end"},
        {"#99\r\n#1\r\n15\r\n10\r\n25\r\n10\r\n", false, "LVL.QX:10:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tail);
        TempFolder folder;
        TempFolder aux;
        test::installBackground(folder.path());
        const std::filesystem::path level = folder / "LVL.QX";
        writeFile(level, kLevel);
        {
            EditorInPane editor(folder, {"--continue", "lvl"});
            ASSERT_TRUE(editor.showsHelp());
            ASSERT_TRUE(locked(level));
            writeFile(level, kLevel + c.tail);
            for (const std::string command : {"check", "info"}) {
                SCOPED_TRACE(command);
                const test::ProgramResult result =
                    test::runProgram("qxlevel", {command, "LVL.QX"}, folder.path(), aux.path());
                const bool told = result.err.find("LVL.QX: being written") != std::string::npos;
                EXPECT_EQ(told, c.atTheEnd) << result.out << result.err;
                EXPECT_EQ(result.exitCode, c.atTheEnd ? 2 : 1) << result.out << result.err;
                if (c.atTheEnd) {
                    EXPECT_EQ(result.out.find("LVL.QX:"), std::string::npos) << result.out;
                }
            }
        }
        // The editor ends with its pane; its lock goes once the process has gone, which on a
        // busy machine may come a moment after the pane.
        ASSERT_TRUE(TmuxSession::waitFor([&] { return !locked(level); }));
        test::ProgramResult result;
        ASSERT_TRUE(TmuxSession::waitFor([&] {
            result = test::runProgram("qxlevel", {"check", "LVL.QX"}, folder.path(), aux.path());
            return result.err.find("being written") == std::string::npos;
        })) << result.err;
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_NE(result.out.find(c.broken), std::string::npos) << result.out;
        EXPECT_EQ(result.err.find("being written"), std::string::npos) << result.err;
    }
}

}  // namespace
}  // namespace qx
