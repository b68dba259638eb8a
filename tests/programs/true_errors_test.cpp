// Errors that say what is true: a folder that can be entered but not listed is read by the
// names the programs use, and is otherwise said to be unreadable, never to lack the file;
// something of a level's name that is no file is called so; a failing open keeps its DOS
// code and tells the system's reason; a bad line of setup.qx1 is named with what it holds.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/editor/editor_test_support.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_folder.h"

namespace qx {
namespace {

namespace fs = std::filesystem;

// Starts the real programs headless in fresh folders and holds their exit codes and messages
// against what stood in the way. The four suites are built alike: a case struct with input and
// expectations, a fixture with two temporary folders, and one test body that fills work, runs a
// program there with a key script and checks the result; aux is the run's second folder, apart
// from the one under test. Two suites start the program through a launcher: setpriv to give up
// root, strace to make system calls fail. A case's what becomes part of the test's name, so it
// must be unique in its suite and made of letters, digits and underscores.
const std::string kLevel = test::levelText({"#1", "15", "10", "$1", "20", "30", "n"});
// The exit code of a run that never started (its environment refused).
constexpr int kNotStarted = 254;

// The match is by exact bytes, so upper and lower case differ, and an empty part is found in any
// text.
bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::string setupFileText() {
    return test::readFile(fs::path(QX_SAMPLE_SETUP));
}

// ---- A folder that can be entered but not listed ----

struct UnlistableCase {
    const char* what;
    const char* program;
    std::vector<std::string> words;
    std::string script;
    // Files are made in this order before the folder is closed to listing; an empty list stands
    // for a folder that truly lacks the file.
    std::vector<std::pair<std::string, std::string>> files;  // name, bytes (mode 0666)
    int exitCode;
    std::vector<std::string> told;     // on stderr
    std::vector<std::string> notTold;  // never on stdout or stderr
};

// GoogleTest finds this by the argument's namespace, so it must stay beside the struct; without it
// a failing case would be printed as raw bytes.
void PrintTo(const UnlistableCase& c, std::ostream* out) {
    *out << c.what;
}

class UnlistableFolderTest : public testing::TestWithParam<UnlistableCase> {
  protected:
    // The program may run as another user, who must be able to enter and write both folders. The
    // members are already built when this body runs, though they are declared below it.
    UnlistableFolderTest() {
        chmod(aux.path().c_str(), 0777);
        chmod(work.path().c_str(), 0777);
    }
    test::TempFolder work{"unlistable-"};
    test::TempFolder aux{"unlistable-"};
};

TEST_P(UnlistableFolderTest, ReadsTheNamesItUsesAndNeverSaysNotFound) {
    const UnlistableCase& c = GetParam();
    for (const auto& [name, bytes] : c.files) {
        work.write(name, bytes);
        // chmod sets the mode exactly, whatever the umask took away when the file was written, so
        // that nobody can read and rewrite a file made by root.
        chmod((work / name).c_str(), 0666);
    }
    // Root may list every folder: the programs run as nobody then.
    std::vector<std::string> launcher;
    // Permission bits do not stop root from listing, so without the change of user the folder
    // would be readable after all and the test would prove nothing. Any other user needs no
    // launcher, and it stays empty.
    if (geteuid() == 0)
        launcher = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
    // 0333 is write and search without read: opening a name that is spelled exactly still works,
    // while listing the folder fails. It comes after the files are in place and just before the
    // run.
    chmod(work.path().c_str(), 0333);
    const test::ProgramResult result =
        test::runHeadless(c.program, c.words, c.script, work.path(), aux.path(), launcher);
    // Reading is given back as soon as the run ends, before any check, because clearing out a
    // folder's contents needs a listing.
    chmod(work.path().c_str(), 0777);
    const std::string printed = result.out + result.err;
    EXPECT_EQ(result.exitCode, c.exitCode) << printed;
    for (const std::string& text : c.told)
        EXPECT_TRUE(contains(result.err, text)) << "not told \"" << text << "\":\n" << printed;
    // Unlike the texts to be told, which must stand on stderr, these are searched for in both
    // streams, so a wrong claim on stdout counts too.
    for (const std::string& text : c.notTold)
        EXPECT_FALSE(contains(printed, text)) << "told \"" << text << "\":\n" << printed;
}

// Wordings that would claim the file is absent. "copy " is from the hint that qxsetup gives when
// there is no setup file; it would be wrong advice where the folder merely cannot be read.
const std::vector<std::string> kNeverMissing = {"file not found", "DOES NOT EXIST", "copy "};

// The exact upper-case name is found for both programs, and castle.qx in lower case as well, so
// those runs end with 0. Setup.qx1 and Castle.qx would need a listing to be noticed, so they end
// with 5, as does the empty folder: without a listing, absence cannot be told from another
// spelling.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnlistableFolderTest,
    testing::Values(
        UnlistableCase{"setup_file_in_upper_case",
                       "qxsetup",
                       {},
                       "<Esc>",
                       {{"SETUP.QX1", setupFileText()}, {"P1KEYS.QX1", ""}, {"P2KEYS.QX1", ""}},
                       0,
                       {},
                       kNeverMissing},
        UnlistableCase{"setup_file_in_another_spelling",
                       "qxsetup",
                       {},
                       "<Esc>",
                       {{"Setup.qx1", setupFileText()}},
                       5,
                       {"Runtime error 5", "setup.qx1: the folder cannot be read"},
                       kNeverMissing},
        UnlistableCase{"no_setup_file",
                       "qxsetup",
                       {},
                       "<Esc>",
                       {},
                       5,
                       {"the folder cannot be read"},
                       kNeverMissing},
        UnlistableCase{"level_in_upper_case",
                       "qxeditor",
                       {"--continue", "castle"},
                       "<Enter>Q",
                       {{"CASTLE.QX", kLevel}},
                       0,
                       {},
                       kNeverMissing},
        UnlistableCase{"level_in_lower_case",
                       "qxeditor",
                       {"--continue", "castle"},
                       "<Enter>Q",
                       {{"castle.qx", kLevel}},
                       0,
                       {},
                       kNeverMissing},
        UnlistableCase{"level_in_another_spelling",
                       "qxeditor",
                       {"--continue", "castle"},
                       "<Enter>Q",
                       {{"Castle.qx", kLevel}},
                       5,
                       {"CASTLE.QX\" CANNOT BE READ", "the folder cannot be read"},
                       kNeverMissing}),
    [](const testing::TestParamInfo<UnlistableCase>& info) {
        return std::string(info.param.what);
    });

// ---- Something of the level's name that is no file ----

struct NotAFileCase {
    const char* what;
    // Creates the thing at the given path. It returns void because the ASSERT macros used in some
    // makers need that.
    std::function<void(const fs::path&)> make;
    // Words with their article, put between "CASTLE.QX is " and ", not a level" to form the
    // expected message.
    const char* kind;
};

void PrintTo(const NotAFileCase& c, std::ostream* out) {
    *out << c.what;
}

// Binding a Unix-domain socket creates an entry of that name in the folder, and closing the
// descriptor does not remove it, so the socket is still there when the program looks.
void makeSocket(const fs::path& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address starts zeroed and one byte less than the array is copied, so the path stays
    // terminated. It has to fit: on Linux the array holds 108 bytes.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    close(fd);
}

class NotAFileTest : public testing::TestWithParam<NotAFileCase> {
  protected:
    test::TempFolder work{"not-a-file-"};
    test::TempFolder aux{"not-a-file-"};
};

TEST_P(NotAFileTest, IsCalledWhatItIsByANewLevelAndByContinue) {
    const NotAFileCase& c = GetParam();
    c.make(work / "CASTLE.QX");
    // Both runs meet the same object, made once before the loop. The check of the entries at the
    // end of the first round also shows that the second starts from an unchanged folder.
    for (const bool continuing : {false, true}) {
        SCOPED_TRACE(continuing ? "--continue" : "new level");
        const std::vector<std::string> words =
            continuing ? std::vector<std::string>{"--continue", "castle"}
                       : std::vector<std::string>{"castle"};
        const test::ProgramResult result =
            test::runHeadless("qxeditor", words, "<Enter>Q", work.path(), aux.path());
        // A name taken as a level's is (80); a level that cannot be opened (5).
        EXPECT_EQ(result.exitCode, continuing ? 5 : 80) << result.err;
        EXPECT_TRUE(contains(result.err, "ERROR: FILE \"CASTLE.QX\" IS NOT A FILE !"))
            << result.err;
        EXPECT_TRUE(contains(result.err, std::string("CASTLE.QX is ") + c.kind + ", not a level"))
            << result.err;
        // Either wording would be a half-truth here: the name is there, yet no level is. The
        // second is spelled as the program's message spells it.
        EXPECT_FALSE(contains(result.err, "DOES NOT EXIST")) << result.err;
        EXPECT_FALSE(contains(result.err, "ALLREADY EXISTS")) << result.err;
        // Shows that nothing was made beside the object. With the dangling link, for example, a
        // program that created its level through the link would leave a file "nowhere" here.
        EXPECT_EQ(work.entries(), std::vector<std::string>{"CASTLE.QX"});
    }
}

// The device is reached through a link to /dev/null, since making a device node needs privileges;
// hence its kind speaks of a link. The target "nowhere" is relative, so it is looked up in the
// work folder, which has no such name.
INSTANTIATE_TEST_SUITE_P(
    Kinds, NotAFileTest,
    testing::Values(
        NotAFileCase{"folder", [](const fs::path& p) { fs::create_directory(p); }, "a folder"},
        NotAFileCase{"fifo", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); },
                     "a FIFO"},
        NotAFileCase{"socket", makeSocket, "a socket"},
        NotAFileCase{"device", [](const fs::path& p) { fs::create_symlink("/dev/null", p); },
                     "a symbolic link to a device"},
        NotAFileCase{"dangling_link", [](const fs::path& p) { fs::create_symlink("nowhere", p); },
                     "a symbolic link that leads nowhere"}),
    [](const testing::TestParamInfo<NotAFileCase>& info) { return std::string(info.param.what); });

// ---- A failing open or read tells the system's reason ----

struct FailingOpenCase {
    const char* what;
    const char* program;
    std::vector<std::string> words;
    std::string script;
    const char* file;
    // A comma-separated list for strace, used both to trace and to inject. Cases that leave it out
    // fail the opens; the others name the read calls in their variants, since a library may use
    // any of them.
    const char* calls = "open,openat";  // the system calls made to fail
};

void PrintTo(const FailingOpenCase& c, std::ostream* out) {
    *out << c.what;
}

class FailingOpenTest : public testing::TestWithParam<FailingOpenCase> {
  protected:
    test::TempFolder work{"failing-open-"};
    test::TempFolder aux{"failing-open-"};
};

// Each open (or read) of the file in turn fails with EIO (strace's fault injection), until
// a run meets no more of them: every failure keeps a DOS code for its exit and says why.
TEST_P(FailingOpenTest, EveryFailingOpenTellsTheSystemsReason) {
#if defined(__SANITIZE_ADDRESS__) || defined(QX_ADDRESS_SANITIZER)
    GTEST_SKIP() << "the sanitizer's run-time cannot run under a tracer";
#endif
    const FailingOpenCase& c = GetParam();
    int failed = 0;
    // step is the number of the one call that fails. If a run makes three matching calls, steps 1
    // to 3 each lose a different one, step 4 meets none and ends the loop, and failed is 3. Twenty
    // is the upper bound.
    for (int step = 1; step <= 20; ++step) {
        SCOPED_TRACE("open " + std::to_string(step));
        // The run before may have changed the level or left copies behind; starting afresh makes
        // the count of calls comparable from step to step.
        for (const auto& entry : fs::directory_iterator(work.path()))
            fs::remove_all(entry.path());
        work.write("CASTLE.QX", kLevel);
        work.write("setup.qx1", setupFileText());
        test::installBackground(work.path());
        const std::string log = (aux / "strace.log").string();
        // -P keeps strace to calls on this one path, so the opens of shared libraries do not use
        // up the count in when=. -f follows child processes too. The log lies in aux, where
        // emptying the work folder does not touch it.
        const std::vector<std::string> launcher = test::straceLauncher(
            log, {"-f", "-P", (work / c.file).string(), "-e", std::string("trace=") + c.calls, "-e",
                  std::string("inject=") + c.calls + ":error=EIO:when=" + std::to_string(step)});
        const test::ProgramResult result =
            test::runHeadless(c.program, c.words, c.script, work.path(), aux.path(), launcher);
        // strace marks a call it tampered with by this word. Without the mark the run had fewer
        // calls than step, so nothing failed in it and it must end with 0.
        if (test::readFile(log).find("INJECTED") == std::string::npos) {
            EXPECT_EQ(result.exitCode, 0) << result.err;
            break;
        }
        ++failed;
        // A run goes on only where nothing is lost, and says so: an undo of the old records
        // that cannot keep a copy of them is not made; ESC does what it does when the copy
        // of what it throws away cannot be kept.
        if (!contains(result.err, "cannot be taken back") &&
            !contains(result.err, "was not kept among the abandoned levels")) {
            EXPECT_NE(result.exitCode, 0);
        }
        // The check for a non-zero exit would also accept a program that never started, so that
        // code is ruled out by itself.
        EXPECT_NE(result.exitCode, kNotStarted) << result.err;
        // The C library's text for EIO, the error injected above.
        EXPECT_TRUE(contains(result.err, "Input/output error")) << result.err;
    }
    // Without this, a wrong file name or list of calls would end the loop at the first step with a
    // clean run, and the test would pass having tried nothing.
    EXPECT_GT(failed, 0) << "no call of " << c.file << " was made to fail";
}

INSTANTIATE_TEST_SUITE_P(
    Readers, FailingOpenTest,
    testing::Values(
        FailingOpenCase{"continue_undo_and_esc",
                        "qxeditor",
                        {"--continue", "castle"},
                        "<Enter><Bksp><Esc>",
                        "CASTLE.QX"},
        FailingOpenCase{"setup_file", "qxsetup", {}, "<Esc>", "setup.qx1"},
        FailingOpenCase{
            "background_picture", "qxeditor", {"fresh"}, "<Enter>!<Space>nQ", "edback.pcx"},
        FailingOpenCase{"background_picture_read",
                        "qxeditor",
                        {"fresh"},
                        "<Enter>!<Space>nQ",
                        "edback.pcx",
                        "read,pread64,readv,preadv"},
        FailingOpenCase{"level_read",
                        "qxeditor",
                        {"--continue", "castle"},
                        "<Enter><Bksp><Esc>",
                        "CASTLE.QX",
                        "read,pread64,readv,preadv"},
        FailingOpenCase{
            "setup_file_read", "qxsetup", {}, "<Esc>", "setup.qx1", "read,pread64,readv,preadv"}),
    [](const testing::TestParamInfo<FailingOpenCase>& info) {
        return std::string(info.param.what);
    });

// ---- A bad line of setup.qx1 ----

struct BadSetupLineCase {
    const char* what;
    std::string text;
    // The expected line without its end: file name, line number counted from 1, then the line's
    // text in quotes, with unprintable bytes written as \x and two hex digits.
    std::string told;
};

void PrintTo(const BadSetupLineCase& c, std::ostream* out) {
    *out << c.what;
}

class BadSetupLineTest : public testing::TestWithParam<BadSetupLineCase> {
  protected:
    test::TempFolder work{"bad-setup-line-"};
    test::TempFolder aux{"bad-setup-line-"};
};

TEST_P(BadSetupLineTest, KeepsError106AndTellsTheLineAndWhatItHolds) {
    const BadSetupLineCase& c = GetParam();
    work.write("setup.qx1", c.text);
    const test::ProgramResult result =
        test::runHeadless("qxsetup", {}, "<Esc>", work.path(), aux.path());
    EXPECT_EQ(result.exitCode, 106) << result.err;
    // The newline belongs to the match: the DOS-style report must end right after the file name,
    // and the detail stands in a line of its own.
    EXPECT_TRUE(contains(result.err, "Runtime error 106 (invalid numeric format): setup.qx1\n"))
        << result.err;
    // Ending the match with the newline makes sure that nothing more follows the expected words.
    EXPECT_TRUE(contains(result.err, c.told + "\n")) << result.err;
}

// The byte-order mark and the "3" are separate literals because a hex escape takes in all hex
// digits that follow: "\xBF3" would be read as one escape. In the case "letters" two good lines
// come first, so the number told is 3. The too large number has digits alone and gets its own
// wording, and the carriage return is not part of what is quoted.
INSTANTIATE_TEST_SUITE_P(
    Lines, BadSetupLineTest,
    testing::Values(
        BadSetupLineCase{"byte_order_mark",
                         "\xEF\xBB\xBF"
                         "3\r\n4\r\n",
                         "setup.qx1:1: \"\\xEF\\xBB\\xBF3\" is not a number: the file begins "
                         "with a UTF-8 byte-order mark, which the game does not skip"},
        BadSetupLineCase{"letters", "3\r\n4\r\nfast\r\n", "setup.qx1:3: \"fast\" is not a number"},
        BadSetupLineCase{"sign_alone", "3\r\n-\r\n", "setup.qx1:2: \"-\" is not a number"},
        BadSetupLineCase{"too_large", "3\r\n99999999999\r\n",
                         "setup.qx1:2: \"99999999999\" is too large a number"},
        BadSetupLineCase{"escapes", "\x1B[31m\r\n", "setup.qx1:1: \"\\x1B[31m\" is not a number"}),
    [](const testing::TestParamInfo<BadSetupLineCase>& info) {
        return std::string(info.param.what);
    });

}  // namespace
}  // namespace qx
