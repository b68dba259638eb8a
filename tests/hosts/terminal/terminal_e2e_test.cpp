// The terminal host end to end: the programs run in tmux panes, keys go in as a person
// types them, and the screen tmux shows is checked against the headless snapshots of the
// same moment.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "hosts/terminal/screen_composer.h"
#include "tests/hosts/terminal/screen_check.h"
#include "tests/hosts/terminal/tmux_session.h"
#include "tests/support/temp_folder.h"

extern char** environ;

namespace qx::test {
namespace {

using namespace std::chrono_literals;

const std::string kBin = QX_BIN_DIR;
const std::string kSetupFile =
    "3\r\n1000\r\n20\r\n50\r\n10\r\n10\r\n100\r\n3\r\n500\r\n1\r\n500\r\n1000\r\n300\r\n";

// Runs a program headless in folder with a key script; snapshots go to folder/shots.
int runHeadless(const std::string& program, const TempFolder& folder, const std::string& script,
                const std::vector<std::string>& words = {}) {
    folder.write("keys.txt", script);
    std::vector<std::string> environment = {"QX_VIDEO=headless",
                                            "QX_KEYS=" + (folder.path() / "keys.txt").string(),
                                            "QX_SHOTS=" + (folder.path() / "shots").string()};
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (std::string_view(*entry).substr(0, 3) != "QX_")
            environment.emplace_back(*entry);
    }
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string binary = kBin + "/" + program;
    std::vector<std::string> arguments = {binary};
    arguments.insert(arguments.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.path().c_str());
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

Adapter snapshot(const TempFolder& folder, const std::string& name) {
    std::optional<Adapter> adapter = loadSnapshot(folder.path() / "shots", name);
    if (!adapter) {
        ADD_FAILURE() << "no headless snapshot " << name;
        return Adapter{};
    }
    return *adapter;
}

// Waits until the pane shows the text-mode snapshot; on time-out fails with what differs.
void expectTextScreen(TmuxSession& session, const Adapter& expected, ColorDepth depth, int columns,
                      int rows, const std::string& what) {
    int left = (columns - kTextColumns) / 2;
    int top = (rows - kTextRows) / 2;
    std::string differences;
    bool same = TmuxSession::waitFor([&] {
        differences = compareTextScreen(parseCapture(session.captureWithColors(), columns, rows),
                                        expected, depth, left, top);
        return differences.empty();
    });
    EXPECT_TRUE(same) << what << ":\n" << differences;
}

// A program run in a pane through a shell that records the terminal settings before and
// after it and its exit status, and then stays, so that the pane can be looked at after
// the program has ended.
class RecordedRun {
  public:
    RecordedRun(int columns, int rows, const TempFolder& folder, bool trueColor,
                const std::vector<std::string>& command)
        : session(columns, rows, folder.path(),
                  {trueColor ? "COLORTERM=truecolor" : "COLORTERM=", "QX_VIDEO=terminal"},
                  wrapped(command)) {}

    // Waits for the program's end; false when it did not end in time.
    bool ended() {
        return TmuxSession::waitFor([&] { return records_.exists("done"); });
    }
    int exitStatus() const { return std::stoi(records_.read("status")); }

    // The terminal as the person left it: its settings, the main screen, a visible cursor.
    void expectTerminalRestored() {
        EXPECT_EQ(records_.read("after"), records_.read("before"));
        EXPECT_EQ(session.display("#{alternate_on}"), "0");
        EXPECT_EQ(session.display("#{cursor_flag}"), "1");
    }

    // The program, a child of the recording shell.
    pid_t programPid() {
        pid_t shell =
            static_cast<pid_t>(std::stol(session.display("#{pane_pid}").insert(0, 1, '0')));
        std::ifstream children("/proc/" + std::to_string(shell) + "/task/" + std::to_string(shell) +
                               "/children");
        pid_t child = 0;
        children >> child;
        return child;
    }

  private:
    std::vector<std::string> wrapped(const std::vector<std::string>& command) const {
        std::string at = records_.path().string() + "/";
        std::vector<std::string> wrapper = {"/bin/sh", "-c",
                                            "stty -g > '" + at + "before'; \"$@\"; echo $? > '" +
                                                at + "status'; stty -g > '" + at +
                                                "after'; touch '" + at + "done'; exec sleep 600",
                                            "sh"};
        wrapper.insert(wrapper.end(), command.begin(), command.end());
        return wrapper;
    }

    TempFolder records_;  // constructed before session, which uses it

  public:
    TmuxSession session;
};

TEST(TerminalE2eTest, KeysReachTheProgramAsThePcGivesThem) {
    TempFolder folder;
    RecordedRun run(80, 25, folder, true,
                    {kBin + "/terminal_probe", "keys", (folder.path() / "codes.txt").string()});
    ASSERT_TRUE(TmuxSession::waitFor(
        [&] { return run.session.captureWithColors().find("KEYS") != std::string::npos; }));
    struct Typed {
        std::vector<std::string> keys;
        bool literal;
        std::string codes;
    };
    const std::vector<Typed> typed = {
        {{"Up", "Down", "Left", "Right"}, false, "0 72 0 80 0 75 0 77"},
        {{"Home", "End", "PgUp", "PgDn", "IC", "DC"}, false, "0 71 0 79 0 73 0 81 0 82 0 83"},
        {{"F1", "F5", "F10", "F11", "F12"}, false, "0 59 0 63 0 68 0 133 0 134"},
        {{"S-F1", "C-F2", "C-Up", "M-x"}, false, "0 84 0 95 0 141 0 45"},
        // Ctrl-Z is no key: it suspends the program (TerminalStopTest).
        {{"Enter", "Tab", "BSpace", "C-a", "C-y"}, false, "13 9 8 1 25"},
        {{"aZ!\"H"}, true, "97 90 33 34 72"},
        {{"é░"}, true, "130 176"},
        {{"Escape"}, false, "27"},
        {{"Escape"}, false, "27"},
        {{"~"}, true, "126"},
    };
    std::string expected;
    for (const Typed& step : typed) {
        run.session.sendKeys(step.keys, step.literal);
        expected += (expected.empty() ? "" : " ") + step.codes;
        // A person pauses between keys; above all, ESC stands alone only after a pause.
        std::this_thread::sleep_for(120ms);
    }
    ASSERT_TRUE(run.ended());
    EXPECT_EQ(run.exitStatus(), 0);
    std::string codes = folder.read("codes.txt");
    for (char& c : codes)
        c = c == '\n' ? ' ' : c;
    if (!codes.empty())
        codes.pop_back();
    EXPECT_EQ(codes, expected);
    run.expectTerminalRestored();
}

TEST(TerminalE2eTest, CtrlCIsCtrlBreak) {
    TempFolder folder;
    RecordedRun run(80, 25, folder, true,
                    {kBin + "/terminal_probe", "keys", (folder.path() / "codes").string()});
    ASSERT_TRUE(TmuxSession::waitFor(
        [&] { return run.session.captureWithColors().find("KEYS") != std::string::npos; }));
    run.session.sendKeys({"C-c"});
    ASSERT_TRUE(run.ended());
    EXPECT_EQ(run.exitStatus(), 255);
    EXPECT_FALSE(folder.exists("codes"));  // no key reached the program
    run.expectTerminalRestored();
}

// The setup screen in a pane of its own size, in 24-bit colour, through a session that
// visits a sub-screen, captures player 1's keys and saves: screens as the headless host
// shows them, the same files, exit code 0.
TEST(TerminalE2eTest, SetupScreenLooksAsHeadlessAndSavesTheSameFiles) {
    TempFolder headless;
    headless.write("setup.qx1", kSetupFile);
    ASSERT_EQ(runHeadless("qxsetup", headless,
                          "<Shot menu><Down*2><Shot down2><Enter><Shot startvalues><Right><Esc>"
                          "<Shot back><Enter>wsadmbl<Space><Shot captured><Down*5><Enter>"),
              0);

    TempFolder folder;
    folder.write("setup.qx1", kSetupFile);
    RecordedRun run(80, 25, folder, true, {kBin + "/qxsetup"});
    TmuxSession& session = run.session;
    const ColorDepth depth = ColorDepth::TrueColor;
    expectTextScreen(session, snapshot(headless, "menu"), depth, 80, 25, "menu");
    session.sendKeys({"Down", "Down"});
    expectTextScreen(session, snapshot(headless, "down2"), depth, 80, 25, "selection moved");
    session.sendKeys({"Enter"});
    expectTextScreen(session, snapshot(headless, "startvalues"), depth, 80, 25, "start values");
    session.sendKeys({"Right"});
    std::this_thread::sleep_for(100ms);
    session.sendKeys({"Escape"});
    expectTextScreen(session, snapshot(headless, "back"), depth, 80, 25, "back in the menu");
    session.sendKeys({"Enter"});
    session.sendKeys({"wsadmbl"}, true);
    session.sendKeys({"Space"});
    expectTextScreen(session, snapshot(headless, "captured"), depth, 80, 25, "keys captured");
    session.sendKeys({"Down", "Down", "Down", "Down", "Down", "Enter"});

    ASSERT_TRUE(run.ended());
    EXPECT_EQ(run.exitStatus(), 0);
    run.expectTerminalRestored();
    EXPECT_EQ(folder.read("setup.qx1"), headless.read("setup.qx1"));
    EXPECT_EQ(folder.read("p1keys.qx1"), headless.read("p1keys.qx1"));
    EXPECT_FALSE(folder.exists("p2keys.qx1"));
}

// A setup file EXIT AND SAVE cannot write is named in the terminal's title from the start;
// what stderr says of it waits until the terminal is given back.
TEST(TerminalE2eTest, TheTitleSaysWhatCannotBeSaved) {
    TempFolder folder;
    folder.write("setup.qx1", kSetupFile);
    chmod((folder.path() / "setup.qx1").c_str(), 0444);
    RecordedRun run(80, 25, folder, true, {kBin + "/qxsetup"});
    TmuxSession& session = run.session;
    const std::string title = "qxsetup - setup.qx1 - CANNOT BE SAVED HERE: setup.qx1: is read-only";
    EXPECT_TRUE(TmuxSession::waitFor([&] { return session.display("#{pane_title}") == title; }))
        << session.display("#{pane_title}");
    session.sendKeys({"Escape"});
    ASSERT_TRUE(run.ended());
    EXPECT_EQ(run.exitStatus(), 0);
    run.expectTerminalRestored();
    EXPECT_NE(
        session.captureWithColors().find("EXIT AND SAVE cannot write setup.qx1: is read-only"),
        std::string::npos);
}

// A terminal run maps nothing of the window host, so that it runs where SDL2's libraries
// are not installed.
TEST(TerminalE2eTest, ATerminalRunMapsNothingOfTheWindowHost) {
    TempFolder folder;
    folder.write("setup.qx1", kSetupFile);
    RecordedRun run(80, 25, folder, true, {kBin + "/qxsetup"});
    ASSERT_TRUE(TmuxSession::waitFor([&] {
        return run.session.captureWithColors().find("EXIT AND SAVE") != std::string::npos;
    }));
    std::ifstream mapsFile("/proc/" + std::to_string(run.programPid()) + "/maps");
    const std::string maps(std::istreambuf_iterator<char>(mapsFile), {});
    EXPECT_NE(maps.find("libstdc++"), std::string::npos) << "no maps of the program";
    for (const char* library : {"SDL2", "libX11", "qxtools-window"})
        EXPECT_EQ(maps.find(library), std::string::npos) << library << " mapped";
    run.session.sendKeys({"Escape"});
    ASSERT_TRUE(run.ended());
    EXPECT_EQ(run.exitStatus(), 0);
}

TEST(TerminalE2eTest, SetupScreenCentredIn256Colours) {
    TempFolder headless;
    headless.write("setup.qx1", kSetupFile);
    ASSERT_EQ(runHeadless("qxsetup", headless, "<Shot menu><Esc>"), 0);

    TempFolder folder;
    folder.write("setup.qx1", kSetupFile);
    RecordedRun run(320, 100, folder, false, {kBin + "/qxsetup"});
    expectTextScreen(run.session, snapshot(headless, "menu"), ColorDepth::Palette256, 320, 100,
                     "menu centred");
    run.session.sendKeys({"Escape"});
    ASSERT_TRUE(run.ended());
    EXPECT_EQ(run.exitStatus(), 0);
    EXPECT_EQ(folder.read("setup.qx1"), kSetupFile);
    run.expectTerminalRestored();
}

TEST(TerminalE2eTest, ATooSmallPaneShowsANoticeUntilItGrows) {
    TempFolder headless;
    headless.write("setup.qx1", kSetupFile);
    ASSERT_EQ(runHeadless("qxsetup", headless, "<Down*2><Shot down2><Esc>"), 0);

    TempFolder folder;
    folder.write("setup.qx1", kSetupFile);
    RecordedRun run(60, 20, folder, true, {kBin + "/qxsetup"});
    std::string text;
    EXPECT_TRUE(TmuxSession::waitFor([&] {
        text = parseCapture(run.session.captureWithColors(), 60, 20).allText();
        return text.find("60x20") != std::string::npos;
    })) << text;
    EXPECT_NE(text.find("needs 80x25"), std::string::npos) << text;
    EXPECT_NE(text.find("QX_VIDEO=window"), std::string::npos) << text;
    // The program runs on underneath and takes keys.
    run.session.sendKeys({"Down", "Down"});
    run.session.resize(80, 25);
    expectTextScreen(run.session, snapshot(headless, "down2"), ColorDepth::TrueColor, 80, 25,
                     "after growing");
    run.session.sendKeys({"Escape"});
    ASSERT_TRUE(run.ended());
    EXPECT_EQ(run.exitStatus(), 0);
    run.expectTerminalRestored();
}

// The demo's graphics screen in a 320x100 pane shows every pixel; in an 80x25 pane it
// shows the picture scaled down with the hint below it.
TEST(TerminalE2eTest, GraphicsInHalfBlocks) {
    TempFolder headless;
    ASSERT_EQ(runHeadless("qxdemo", headless, "<Shot start><Enter><Shot pattern><Enter>"), 0);
    const Adapter start = snapshot(headless, "start");
    const Adapter pattern = snapshot(headless, "pattern");
    ASSERT_EQ(pattern.mode, kGraphicsMode);

    for (const std::pair<int, int>& size : {std::pair{320, 100}, std::pair{80, 25}}) {
        // Plain variables, not a structured binding: the lambda below captures them.
        const int columns = size.first;
        const int rows = size.second;
        SCOPED_TRACE(std::to_string(columns) + "x" + std::to_string(rows));
        TempFolder folder;
        RecordedRun run(columns, rows, folder, true, {kBin + "/qxdemo"});
        expectTextScreen(run.session, start, ColorDepth::TrueColor, columns, rows, "start");
        run.session.sendKeys({"Enter"});
        std::string differences;
        EXPECT_TRUE(TmuxSession::waitFor([&] {
            CapturedScreen screen = parseCapture(run.session.captureWithColors(), columns, rows);
            if (columns >= kScreenWidth) {
                differences = compareWholePicture(screen, pattern, ColorDepth::TrueColor);
            } else {
                ScreenComposer composer(ColorDepth::TrueColor);
                TerminalFrame frame;
                composer.compose(pattern, columns, rows, frame);
                differences = compareWithFrame(screen, frame);
            }
            return differences.empty();
        })) << differences;
        if (columns < kScreenWidth) {
            std::string hint =
                parseCapture(run.session.captureWithColors(), columns, rows).rowText(rows - 1);
            EXPECT_NE(hint.find("QX_VIDEO=window"), std::string::npos) << hint;
        }
        run.session.sendKeys({"Enter"});
        ASSERT_TRUE(run.ended());
        EXPECT_EQ(run.exitStatus(), 0);
        run.expectTerminalRestored();
    }
}

void copyBackground(const TempFolder& folder) {
    std::filesystem::copy_file(std::filesystem::path(QX_ASSETS_DIR) / "edback.pcx",
                               folder.path() / "edback.pcx");
}

// Waits until the pane shows the graphics snapshot: pixel for pixel in a pane of 320x100
// or more, scaled down as the host scales it in a smaller one.
void expectPicture(TmuxSession& session, const Adapter& expected, int columns, int rows,
                   const std::string& what) {
    std::string differences;
    bool same = TmuxSession::waitFor([&] {
        CapturedScreen screen = parseCapture(session.captureWithColors(), columns, rows);
        if (columns >= kScreenWidth && rows >= kScreenHeight / 2) {
            differences = compareWholePicture(screen, expected, ColorDepth::TrueColor);
        } else {
            ScreenComposer composer(ColorDepth::TrueColor);
            TerminalFrame frame;
            composer.compose(expected, columns, rows, frame);
            differences = compareWithFrame(screen, frame);
        }
        return differences.empty();
    });
    EXPECT_TRUE(same) << what << ":\n" << differences;
}

// The level editor from its help screen through bricks, a kind, a start position to Q,
// in a 320x100 pane: every screen as the headless host shows it, the same level file.
TEST(TerminalE2eTest, LevelEditorAtFullSizeKeepsTheLevel) {
    const std::string script =
        "<Shot help><Enter><Shot editing><Space><Right><Space>b3<Down><Space><Shot placed>"
        "!<Right*3><Down*2><Shot fine><Space>e<Shot started>Q";
    TempFolder headless;
    copyBackground(headless);
    ASSERT_EQ(runHeadless("qxeditor", headless, script, {"castle"}), 0);

    TempFolder folder;
    copyBackground(folder);
    RecordedRun run(320, 100, folder, true, {kBin + "/qxeditor", "castle"});
    TmuxSession& session = run.session;
    expectTextScreen(session, snapshot(headless, "help"), ColorDepth::TrueColor, 320, 100,
                     "help screen");
    session.sendKeys({"Enter"});
    expectPicture(session, snapshot(headless, "editing"), 320, 100, "editing");
    session.sendKeys({"Space", "Right", "Space", "b", "3", "Down", "Space"});
    expectPicture(session, snapshot(headless, "placed"), 320, 100, "bricks placed");
    session.sendKeys({"!"}, true);
    session.sendKeys({"Right", "Right", "Right", "Down", "Down"});
    expectPicture(session, snapshot(headless, "fine"), 320, 100, "fine cursor moved");
    session.sendKeys({"Space", "e"});
    expectPicture(session, snapshot(headless, "started"), 320, 100, "start position set");
    session.sendKeys({"Q"});
    ASSERT_TRUE(run.ended());
    EXPECT_EQ(run.exitStatus(), 0);
    run.expectTerminalRestored();
    EXPECT_EQ(folder.read("CASTLE.QX"), headless.read("CASTLE.QX"));
    EXPECT_FALSE(folder.read("CASTLE.QX").empty());
}

// In an 80x25 pane the editor's picture is scaled down with the hint below it; ESC leaves
// and deletes the level file, as it does headless.
TEST(TerminalE2eTest, LevelEditorScaledDownLeavesWithEsc) {
    const std::string script = "<Enter><Right*4><Down*3><Shot moved><Esc>";
    TempFolder headless;
    copyBackground(headless);
    ASSERT_EQ(runHeadless("qxeditor", headless, script, {"castle"}), 0);

    TempFolder folder;
    copyBackground(folder);
    RecordedRun run(80, 25, folder, true, {kBin + "/qxeditor", "castle"});
    TmuxSession& session = run.session;
    ASSERT_TRUE(TmuxSession::waitFor(
        [&] { return session.captureWithColors().find("BLORVIK-ZAP") != std::string::npos; }));
    session.sendKeys({"Enter"});
    session.sendKeys({"Right", "Right", "Right", "Right", "Down", "Down", "Down"});
    expectPicture(session, snapshot(headless, "moved"), 80, 25, "cursor moved");
    std::string hint = parseCapture(session.captureWithColors(), 80, 25).rowText(24);
    EXPECT_NE(hint.find("QX_VIDEO=window"), std::string::npos) << hint;
    std::this_thread::sleep_for(100ms);
    session.sendKeys({"Escape"});
    ASSERT_TRUE(run.ended());
    EXPECT_EQ(run.exitStatus(), 0);
    run.expectTerminalRestored();
    EXPECT_EQ(folder.exists("CASTLE.QX"), headless.exists("CASTLE.QX"));
    EXPECT_FALSE(folder.exists("CASTLE.QX"));
}

// A fault ends the program with SIGSEGV, or with the sanitizer's report and exit code 1.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kFaultStatus = 1;
#else
constexpr int kFaultStatus = 128 + SIGSEGV;
#endif

// Every way out puts the terminal back: its settings, the main screen, the cursor.
TEST(TerminalE2eTest, TheTerminalIsRestoredOnEveryWayOut) {
    struct WayOut {
        const char* name;
        std::vector<std::string> command;
        std::vector<std::string> keys;  // typed to end it, or
        int signal;                     // sent to end it
        int status;
    };
    const std::vector<WayOut> ways = {
        {"SIGTERM", {kBin + "/qxsetup"}, {}, SIGTERM, 128 + SIGTERM},
        {"SIGHUP", {kBin + "/qxsetup"}, {}, SIGHUP, 128 + SIGHUP},
        {"Ctrl-Break", {kBin + "/qxsetup"}, {"C-c"}, 0, 255},
        {"a fault", {kBin + "/terminal_probe", "crash"}, {"s"}, 0, kFaultStatus},
        {"an abort", {kBin + "/terminal_probe", "crash"}, {"a"}, 0, 128 + SIGABRT},
        {"a run-time error", {kBin + "/terminal_probe", "crash"}, {"e"}, 0, 101},
        {"a normal end", {kBin + "/terminal_probe", "crash"}, {"x"}, 0, 0},
    };
    for (const WayOut& way : ways) {
        SCOPED_TRACE(way.name);
        TempFolder folder;
        folder.write("setup.qx1", kSetupFile);
        RecordedRun run(80, 25, folder, true, way.command);
        ASSERT_TRUE(
            TmuxSession::waitFor([&] { return run.session.display("#{alternate_on}") == "1"; }));
        std::this_thread::sleep_for(300ms);
        if (way.signal != 0) {
            pid_t program = run.programPid();
            ASSERT_GT(program, 0);
            kill(program, way.signal);
        } else {
            run.session.sendKeys(way.keys);
        }
        ASSERT_TRUE(run.ended());
        EXPECT_EQ(run.exitStatus(), way.status);
        run.expectTerminalRestored();
    }
}

// A stop, sent as SIGTSTP or typed as Ctrl-Z, gives the terminal back to the shell as it
// was, and what is typed then goes to the shell; "fg" continues the program, which takes
// the terminal again and draws the whole screen anew at once.
class TerminalStopTest : public testing::TestWithParam<bool> {};

TEST_P(TerminalStopTest, AStopGivesTheTerminalBackUntilContinued) {
    const bool typed = GetParam();
    TempFolder headless;
    headless.write("setup.qx1", kSetupFile);
    ASSERT_EQ(runHeadless("qxsetup", headless, "<Down><Shot down1><Esc>"), 0);

    TempFolder folder;
    folder.write("setup.qx1", kSetupFile);
    // An interactive shell with job control, as a person has it.
    TmuxSession session(80, 25, folder.path(), {"COLORTERM=truecolor", "PS1=$ "},
                        {"/bin/bash", "--norc", "--noprofile", "-i"});
    auto shellSays = [&](const std::string& text) {
        return TmuxSession::waitFor([&] {
            return parseCapture(session.captureWithColors(), 80, 25).allText().find(text) !=
                   std::string::npos;
        });
    };
    ASSERT_TRUE(shellSays("$"));
    session.sendKeys({"stty -g > before", "Enter"});
    session.sendKeys({kBin + "/qxsetup", "Enter"});
    session.sendKeys({"Down"});
    expectTextScreen(session, snapshot(headless, "down1"), ColorDepth::TrueColor, 80, 25,
                     "before the stop");

    if (typed) {
        session.sendKeys({"C-z"});
    } else {
        pid_t shell =
            static_cast<pid_t>(std::stol(session.display("#{pane_pid}").insert(0, 1, '0')));
        std::ifstream children("/proc/" + std::to_string(shell) + "/task/" + std::to_string(shell) +
                               "/children");
        pid_t program = 0;
        children >> program;
        ASSERT_GT(program, 0);
        kill(program, SIGTSTP);
    }
    EXPECT_TRUE(shellSays("Stopped"));
    EXPECT_EQ(session.display("#{alternate_on}"), "0");
    EXPECT_EQ(session.display("#{cursor_flag}"), "1");
    // The shell has the keys now: its job list names the stopped program.
    session.sendKeys({"jobs; echo \"jobs listed\"", "Enter"});
    EXPECT_TRUE(shellSays("jobs listed"));
    EXPECT_NE(parseCapture(session.captureWithColors(), 80, 25).allText().find("qxsetup"),
              std::string::npos);

    session.sendKeys({"fg", "Enter"});
    expectTextScreen(session, snapshot(headless, "down1"), ColorDepth::TrueColor, 80, 25,
                     "after the continue");
    std::this_thread::sleep_for(100ms);
    session.sendKeys({"Escape"});
    EXPECT_TRUE(TmuxSession::waitFor([&] { return session.display("#{alternate_on}") == "0"; }));
    session.sendKeys({"echo \"status $?\"; stty -g > after", "Enter"});
    EXPECT_TRUE(shellSays("status 0"));
    EXPECT_TRUE(TmuxSession::waitFor([&] { return !folder.read("after").empty(); }));
    EXPECT_EQ(folder.read("after"), folder.read("before"));
    EXPECT_EQ(session.display("#{alternate_on}"), "0");
    EXPECT_EQ(session.display("#{cursor_flag}"), "1");
}

INSTANTIATE_TEST_SUITE_P(Ways, TerminalStopTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "CtrlZ" : "Sigtstp");
                         });

TEST(TerminalE2eTest, MessagesArePrintedOnTheMainScreenAfterwards) {
    TempFolder folder;
    RecordedRun run(80, 25, folder, true, {kBin + "/terminal_probe", "crash"});
    ASSERT_TRUE(
        TmuxSession::waitFor([&] { return run.session.display("#{alternate_on}") == "1"; }));
    run.session.sendKeys({"x"});
    ASSERT_TRUE(run.ended());
    std::string text = parseCapture(run.session.captureWithColors(), 80, 25).allText();
    EXPECT_NE(text.find("Unable to find file."), std::string::npos) << text;
}

}  // namespace
}  // namespace qx::test
