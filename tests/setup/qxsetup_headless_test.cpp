// End-to-end runs of the qxsetup binary on the headless host, in a fresh working folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "pc/bios_palettes.h"
#include "tests/setup/setup_test_support.h"

namespace qx::test {
namespace {

// Runs the built qxsetup as a child process in a temporary folder and checks what it leaves: exit
// code, both output streams, files and screen snapshots. The tests share one path: put the files
// in folder, call runQxsetup with a key script, then compare. The second folder, scratch, takes
// the script, stdout and snapshots, so that the listing of folder shows what the program itself
// made or removed there. Snapshots are compared with stored fixtures or with text built by the
// small helpers.
const std::string kSetupFile =
    "3\r\n1000\r\n20\r\n50\r\n10\r\n10\r\n100\r\n3\r\n500\r\n1\r\n500\r\n1000\r\n300\r\n";

struct ProcessResult {
    int exitCode = -1;  // -1 when it did not end by exiting
    // What the program wrote on stderr, with a line naming the signal added when one killed it.
    std::string errors;
    std::string output;  // what the program wrote on stdout
};

// Runs build/bin/qxsetup headless in folder with the key script and the command-line
// words; snapshots into shots when given. fileSizeLimit, when given, caps every file the
// program writes, as a full disk does.
ProcessResult runQxsetup(const TempFolder& folder, const TempFolder& scratch,
                         const std::string& script, bool takeShots,
                         std::optional<rlim_t> fileSizeLimit = std::nullopt,
                         std::vector<std::string> words = {}) {
    scratch.write("keys.txt", script);
    const std::string binary = std::string(QX_BIN_DIR) + "/qxsetup";
    const std::string keys = "QX_KEYS=" + (scratch.path() / "keys.txt").string();
    const std::string shots = "QX_SHOTS=" + (scratch.path() / "shots").string();
    // execve replaces the whole environment, so the child sees these entries and nothing of the
    // test's own settings.
    std::vector<std::string> environment = {"QX_VIDEO=headless", keys};
    if (takeShots) {
        environment.push_back(shots);
    }
    std::vector<char*> envp;
    // envp holds pointers into the strings of environment, so that vector must not grow or change
    // from here until execve. The null pointer added after the loop marks the end of the list, as
    // execve requires; argv is built in the same way.
    for (std::string& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    // The first argument is by custom the program's own path. The cast is needed for the type
    // alone; execve does not write to the strings.
    std::vector<char*> argv = {const_cast<char*>(binary.c_str())};
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    // stdout goes to a file, not to a second pipe. With one pipe to drain, the child cannot block
    // on a stream that nobody is reading.
    const std::string outputPath = (scratch.path() / "stdout.txt").string();

    int errorPipe[2];
    if (pipe(errorPipe) != 0) {
        ADD_FAILURE() << "pipe failed";
        // The caller gets the default result, whose exit code of -1 matches no expected code.
        return {};
    }
    const pid_t child = fork();
    if (child == 0) {
        // stderr becomes the pipe's write end first; then both original descriptors can go, as the
        // duplicate stays open across execve.
        dup2(errorPipe[1], STDERR_FILENO);
        close(errorPipe[0]);
        close(errorPipe[1]);
        const int output = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(output, STDOUT_FILENO);
        if (chdir(folder.path().c_str()) != 0) {
            // The codes 120, 121 and 122 tell which step before the program failed. _exit is used
            // so that the forked copy of the test runs no exit handlers and does not flush
            // buffered output a second time.
            _exit(120);
        }
        if (fileSizeLimit) {
            // Soft and hard limit are the same, and both outlast execve. A write beyond the limit
            // raises SIGXFSZ, or fails with EFBIG where that signal is ignored. The limit covers
            // the stdout file too.
            const rlimit limit{*fileSizeLimit, *fileSizeLimit};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
                _exit(121);
            }
        }
        execve(binary.c_str(), argv.data(), envp.data());
        // Reached when execve failed, since it does not return otherwise.
        _exit(122);
    }
    // The parent must give up its own write end, or the read loop would never see the end of the
    // stream.
    close(errorPipe[1]);
    ProcessResult result;
    char buffer[512];
    ssize_t got;
    // Reads until the child's end is closed, and tries again when a signal interrupts. This comes
    // before waitpid: a child with more to say than the pipe holds would otherwise block while the
    // parent waits for it.
    while ((got = read(errorPipe[0], buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR)) {
        if (got > 0) {
            result.errors.append(buffer, static_cast<size_t>(got));
        }
    }
    close(errorPipe[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // After a death by signal exitCode keeps its -1, so a crash cannot pass for an exit.
    if (WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.errors += "\nkilled by signal " + std::to_string(WTERMSIG(status));
    }
    // Read after waitpid, when the child can write no more.
    result.output = scratch.read("stdout.txt");
    return result;
}

// Read in binary mode so that line ends stay as stored. A fixture that cannot be opened gives an
// empty string, which then fails the comparison with a real snapshot.
std::string fixture(const std::string& name) {
    std::ifstream in(std::string(QX_TEST_FIXTURES) + "/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Three bytes for each colour, in the order red, green, blue, as the .dac snapshots hold them; 256
// colours make 768 bytes.
std::string paletteBytes(const Palette& palette) {
    std::string bytes;
    for (const DacColor& color : palette) {
        bytes.push_back(static_cast<char>(color.red));
        bytes.push_back(static_cast<char>(color.green));
        bytes.push_back(static_cast<char>(color.blue));
    }
    return bytes;
}

// A full screen of 25 equal rows, each ended by a newline.
std::string repeatedLines(const std::string& line) {
    std::string text;
    for (int row = 0; row < 25; ++row) {
        text += line + "\n";
    }
    return text;
}

std::string shot(const TempFolder& scratch, const std::string& name) {
    return scratch.read("shots/" + name);
}

TEST(QxsetupHeadless, StartScreenAndEndScreen) {
    TempFolder folder;
    TempFolder scratch;
    folder.write("setup.qx1", kSetupFile);
    const ProcessResult run = runQxsetup(folder, scratch, "<Shot start><Esc>", true);
    ASSERT_EQ(run.exitCode, 0) << run.errors;

    EXPECT_EQ(shot(scratch, "start.txt"), fixture("start.txt"));
    EXPECT_EQ(shot(scratch, "start.attr"), fixture("start.attr"));
    // The script asks for "start"; the snapshot "end" comes from the program's finish. It must
    // show a cleared screen, 25 rows of 80 blanks.
    EXPECT_EQ(shot(scratch, "end.txt"), repeatedLines(std::string(80, ' ')));
    std::string whiteOnBlack;
    for (int column = 0; column < 80; ++column) {
        // Each cell's attribute is two hex digits, background then foreground: 0 is black and F is
        // bright white. A row is therefore 160 characters.
        whiteOnBlack += "0F";
    }
    EXPECT_EQ(shot(scratch, "end.attr"), repeatedLines(whiteOnBlack));

    // The colour registers end as they were before the program started.
    const std::string textColours = paletteBytes(defaultTextPalette());
    EXPECT_EQ(shot(scratch, "start.dac"), textColours);
    EXPECT_EQ(shot(scratch, "end.dac"), textColours);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"setup.qx1"});
    EXPECT_EQ(folder.read("setup.qx1"), kSetupFile);
}

// Captures player 1's keys, changes a value on each value screen, and saves.
const std::string kSessionScript =
    "<Enter>wsadmbl<Space>"
    "<Down*2><Enter><Right><Down><Right*5><Esc>"
    "<Down*3><Enter><Left><Down*6><Right><Shot options><Esc>"
    "<Down*4><Enter><Right*2><Esc>";

TEST(QxsetupHeadless, ExitAndSaveWritesTheSettingsAndTheCapturedPlayersKeys) {
    TempFolder folder;
    TempFolder scratch;
    folder.write("setup.qx1", kSetupFile);
    folder.write("p2keys.qx1", "old keys of player 2");
    const ProcessResult run = runQxsetup(folder, scratch, kSessionScript + "<Down*5><Enter>", true);
    ASSERT_EQ(run.exitCode, 0) << run.errors;

    // Traced through the script: one Right makes 3 into 4, and five make 1000 into 1500. On the
    // next screen Left makes the fourth number 45, and six rows further down Right makes the tenth
    // 2. On the last, two Rights make 500 into 700. The other eight numbers must come back
    // unchanged.
    EXPECT_EQ(visible(folder.read("setup.qx1")),
              visible("4\r\n1500\r\n20\r\n45\r\n10\r\n10\r\n100\r\n3\r\n500\r\n2\r\n700\r\n"
                      "1000\r\n300\r\n"));
    // The eight keys typed, in order and one to a line; the last is the space bar.
    EXPECT_EQ(visible(folder.read("p1keys.qx1")),
              visible("w\r\ns\r\na\r\nd\r\nm\r\nb\r\nl\r\n \r\n"));
    // Player 2's keys were not captured in this session, so the file keeps its bytes, even though
    // they are not in the form of a key file.
    EXPECT_EQ(folder.read("p2keys.qx1"), "old keys of player 2");
    EXPECT_EQ(folder.entries(),
              (std::vector<std::string>{"p1keys.qx1", "p2keys.qx1", "setup.qx1"}));
    EXPECT_EQ(shot(scratch, "options.txt"), fixture("options.txt"));
    EXPECT_EQ(shot(scratch, "options.attr"), fixture("options.attr"));
}

TEST(QxsetupHeadless, EscAfterChangesLeavesEveryFileAsItWas) {
    TempFolder folder;
    TempFolder scratch;
    folder.write("setup.qx1", kSetupFile);
    folder.write("p1keys.qx1", "old 1");
    folder.write("p2keys.qx1", "old 2");
    // The same changes as in the saving test, with Esc in place of the save, so captured keys and
    // new values alike must be dropped.
    const ProcessResult run = runQxsetup(folder, scratch, kSessionScript + "<Esc>", false);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(folder.read("setup.qx1"), kSetupFile);
    EXPECT_EQ(folder.read("p1keys.qx1"), "old 1");
    EXPECT_EQ(folder.read("p2keys.qx1"), "old 2");
    EXPECT_EQ(folder.entries(),
              (std::vector<std::string>{"p1keys.qx1", "p2keys.qx1", "setup.qx1"}));
}

TEST(QxsetupHeadless, ASaveThatDoesNotFitLeavesTheOldSetupFile) {
    TempFolder folder;
    TempFolder scratch;
    const std::string old = "9\r\n";  // shorter than the limit, so the old file is whole
    folder.write("setup.qx1", old);
    // Sixteen bytes are too few for a setup file like the one above: thirteen lines of at least
    // three bytes make 39. Snapshots are off because the limit would hit them as well.
    const ProcessResult run = runQxsetup(folder, scratch, "<Down*5><Enter>", false, rlim_t{16});
    EXPECT_EQ(run.exitCode, 101) << run.errors;
    EXPECT_EQ(folder.read("setup.qx1"), old);
    // No half-written file may stay beside the old one.
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"setup.qx1"});
}

TEST(QxsetupHeadless, AReadOnlySetupFileIsRefusedAndLeftAsItWas) {
    TempFolder folder;
    TempFolder scratch;
    folder.write("setup.qx1", kSetupFile);
    // The folder stays writable, so the system would still allow the file to be replaced by a
    // rename; the refusal has to come from the file's own mode.
    ASSERT_EQ(chmod((folder.path() / "setup.qx1").c_str(), 0444), 0);
    const ProcessResult run =
        runQxsetup(folder, scratch, "<Down*2><Enter><Right><Esc><Down*5><Enter>", false);
    EXPECT_EQ(run.exitCode, 5) << run.errors;
    EXPECT_EQ(folder.read("setup.qx1"), kSetupFile);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"setup.qx1"});
}

TEST(QxsetupHeadless, AnUpperCaseSetupFileIsReadAndRewrittenUnderItsOwnName) {
    TempFolder folder;
    TempFolder scratch;
    folder.write("SETUP.QX1", kSetupFile);
    const ProcessResult run =
        runQxsetup(folder, scratch, "<Down*2><Enter><Right><Esc><Down*5><Enter>", false);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    // A save under the lower-case name would show up here as a second entry.
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"SETUP.QX1"});
    // Nine bytes are the first two lines: "4" with its line end is three, "1000" with its own is
    // six. The first shows the change, the second that the next value was kept.
    EXPECT_EQ(folder.read("SETUP.QX1").substr(0, 9), "4\r\n1000\r\n");
}

TEST(QxsetupHeadless, AMissingSetupFileEndsWithError2AndTheColoursBlack) {
    TempFolder folder;
    TempFolder scratch;
    const ProcessResult run = runQxsetup(folder, scratch, "<Esc>", true);
    EXPECT_EQ(run.exitCode, 2) << run.errors;
    // The report, then where a setup file comes from: the installed sample only when it is
    // there, else the chooser, which offers the game's usual settings.
    const std::string hint =
        std::filesystem::exists(QX_INSTALLED_SAMPLE)
            ? "No setup.qx1 here: copy " + std::string(QX_INSTALLED_SAMPLE) +
                  ", or run qxsetup --choose to make one.\n"
            : "No setup.qx1 here: run qxsetup --choose to make one with the game's usual "
              "settings.\n";
    // Compared whole, so no further text may appear on stderr.
    EXPECT_EQ(run.errors, "Runtime error 2 (file not found): setup.qx1\n" + hint);
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 2) << run.errors;
    // The screen keeps the report as DOS wrote it.
    std::istringstream screen(shot(scratch, "end.txt"));
    std::string row;
    std::getline(screen, row);
    // The report has 32 characters and 48 blanks fill the row to 80. Unlike stderr, the screen
    // does not name the file.
    EXPECT_EQ(row, "Runtime error 2 (file not found)" + std::string(48, ' '));
    // 768 zero bytes are 256 colours with red, green and blue at 0.
    EXPECT_EQ(shot(scratch, "end.dac"), std::string(768, '\0'));
    EXPECT_TRUE(folder.entries().empty());
}

TEST(QxsetupHeadless, HelpAndVersionAnswerOnStandardOutputAndTouchNothing) {
    TempFolder folder;
    TempFolder scratch;
    folder.write("setup.qx1", kSetupFile);
    for (const char* word : {"--help", "-h"}) {
        SCOPED_TRACE(word);
        const ProcessResult help = runQxsetup(folder, scratch, "<Esc>", true, std::nullopt, {word});
        EXPECT_EQ(help.exitCode, 0) << help.errors;
        // rfind from position 0 can match at the very start alone, so this asks whether the output
        // begins with the usage line.
        EXPECT_EQ(help.output.rfind("Usage: qxsetup [--help] [--version] [--choose]\n", 0), 0u)
            << help.output;
        EXPECT_EQ(help.errors, "");
        // The program never started: no screen, so no snapshot either.
        EXPECT_FALSE(std::filesystem::exists(scratch.path() / "shots"));
    }

    const ProcessResult version =
        runQxsetup(folder, scratch, "<Esc>", true, std::nullopt, {"--version"});
    EXPECT_EQ(version.exitCode, 0) << version.errors;
    EXPECT_EQ(version.output, "qxsetup (qxtools) " QX_PROJECT_VERSION "\n");
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"setup.qx1"});
    EXPECT_EQ(folder.read("setup.qx1"), kSetupFile);
}

TEST(QxsetupHeadless, AnUnknownOptionOrAWordIsAUsageError) {
    // The last case shows that two dashes do not let a word through: what follows them is still an
    // argument the program does not take.
    const std::vector<std::string> refused[] = {{"-x"}, {"--save"}, {"setup.qx1"}, {"--", "x"}};
    for (const auto& words : refused) {
        SCOPED_TRACE(words.front());
        TempFolder folder;
        TempFolder scratch;
        folder.write("setup.qx1", kSetupFile);
        // These keys would save and leave if the program did start, and snapshots are on, so a
        // word that was wrongly ignored would leave a trace.
        const ProcessResult run =
            runQxsetup(folder, scratch, "<Down*5><Enter>", true, std::nullopt, words);
        // A missing setup file also ends with 2; the empty stdout and the single line with the
        // usage tell this error apart.
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
        EXPECT_NE(run.errors.find("usage: qxsetup [--help] [--version]"), std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(scratch.path() / "shots"));
        EXPECT_EQ(folder.entries(), std::vector<std::string>{"setup.qx1"});
    }
}

TEST(QxsetupHeadless, TwoDashesAloneChangeNothing) {
    TempFolder folder;
    TempFolder scratch;
    folder.write("setup.qx1", kSetupFile);
    // With no word behind them the dashes just end the options, so the program starts as usual and
    // Esc leaves it with 0.
    const ProcessResult run = runQxsetup(folder, scratch, "<Esc>", false, std::nullopt, {"--"});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
}

}  // namespace
}  // namespace qx::test
