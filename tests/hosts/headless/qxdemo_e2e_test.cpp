// Runs the qxdemo program as a real process on the headless host and compares its
// snapshots with the committed ones. Set QX_UPDATE_FIXTURES=1 to rewrite those after a
// deliberate change of what the demo shows.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/hosts/headless/png_reader.h"

// POSIX leaves it to the program to declare this variable, which runDemo reads to build the
// child's environment.
extern char** environ;

namespace qx {
namespace {

// QX_BIN_DIR and QX_TEST_FIXTURES are macros that have to be defined when this is compiled.
const std::filesystem::path kDemo = std::filesystem::path(QX_BIN_DIR) / "qxdemo";
const std::filesystem::path kFixtures = std::filesystem::path(QX_TEST_FIXTURES) / "qxdemo";

std::string fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Outcome {
    // Stays -1 when the process can't be started, and is also -1 when a signal ended it; a normal
    // exit gives 0 to 255.
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs qxdemo with the given words and QX_* settings (everything else of this process's
// environment is kept, its own QX_* settings are not), stdin from /dev/null.
Outcome runDemo(const std::filesystem::path& work, const std::vector<std::string>& words,
                const std::vector<std::string>& settings) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        // Settings in the shell that runs the tests would otherwise change what the demo does, for
        // example by choosing another host.
        if (std::strncmp(*entry, "QX_", 3) != 0)
            environment.push_back(*entry);
    }
    environment.insert(environment.end(), settings.begin(), settings.end());
    // The pointers are taken only after the list of strings is complete, because growing it could
    // move the strings and leave the pointers dangling. The argument list below follows the same
    // order.
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    // Both lists must end with a null pointer; it is how the new process finds their end.
    envp.push_back(nullptr);

    // By convention the first word is the program itself, so the caller's words start at index 1.
    std::vector<std::string> arguments{kDemo.string()};
    arguments.insert(arguments.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    std::string outPath = (work / "stdout").string();
    std::string errPath = (work / "stderr").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Output goes to files, not pipes: a pipe could fill up and block the demo while this process
    // is waiting for it to end.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    Outcome outcome;
    // posix_spawn returns the error number itself and need not set errno, so the returned value is
    // what gets printed.
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << kDemo << ": " << std::strerror(spawned);
        return outcome;
    }
    int status = 0;
    // The output files are read only after this wait, when the demo can write no more.
    waitpid(pid, &status, 0);
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.out = fileBytes(outPath);
    outcome.err = fileBytes(errPath);
    return outcome;
}

// Line `index` (0-based) of a text snapshot, without trailing blanks.
std::string textLine(const std::filesystem::path& path, int index) {
    std::string text = fileBytes(path);
    size_t begin = 0;
    // Each round moves begin just past the next line end. For index 1 in "ab\ncd" the first line
    // end is at 2, so begin becomes 3.
    for (int i = 0; i < index && begin != std::string::npos; ++i) {
        begin = text.find('\n', begin);
        if (begin != std::string::npos)
            ++begin;
    }
    // The text has fewer lines than asked for.
    if (begin == std::string::npos)
        return {};
    // On a last line without a line end, find gives npos; the length is then far too large and
    // substr cuts it to what is left.
    std::string line = text.substr(begin, text.find('\n', begin) - begin);
    // For a line of blanks npos + 1 wraps to 0, which gives an empty string.
    return line.substr(0, line.find_last_not_of(' ') + 1);
}

// Gives each test a work folder for its key script, the demo's captured output and its snapshots.
class QxdemoTest : public testing::Test {
  protected:
    void SetUp() override {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        work = std::filesystem::path(testing::TempDir()) / "qxdemo_e2e_test" / info->name();
        // Files from an earlier run could otherwise pass for new ones.
        std::filesystem::remove_all(work);
        std::filesystem::create_directories(work);
        // Only the path is set. The folder isn't created here, so that a test can tell whether the
        // demo made it.
        shots = work / "shots";
    }

    // Binary mode keeps line ends as the test wrote them. The stream is a temporary, closed at the
    // end of its statement, so the file is complete before the demo opens it.
    std::filesystem::path writeKeys(std::string_view text) {
        std::filesystem::path path = work / "keys.txt";
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    Outcome runHeadless(std::string_view keys, const std::vector<std::string>& words = {}) {
        return runDemo(work, words,
                       {"QX_VIDEO=headless", "QX_KEYS=" + writeKeys(keys).string(),
                        "QX_SHOTS=" + shots.string()});
    }

    std::filesystem::path work;
    std::filesystem::path shots;
};

TEST_F(QxdemoTest, SnapshotsMatchTheCommittedOnesByteForByte) {
    // The second argument holds two blanks and is split at them, so three arguments reach the demo
    // as four words. The last one is an accented letter in UTF-8.
    Outcome outcome =
        runDemo(work, {"one", "two  three", "\xC3\xA9"},
                {"QX_VIDEO=headless", "QX_KEYS=" + (kFixtures / "qxdemo.keys").string(),
                 "QX_SHOTS=" + shots.string()});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");

    const std::vector<std::string> files = {
        "keys.txt",     "keys.attr", "keys.dac", "graphics.vga",
        "graphics.dac", "end.txt",   "end.attr", "end.dac",
    };
    // Pictures are compared by decoded pixels, not by bytes, since another release of the
    // compression library may pack the same pixels differently.
    const std::vector<std::string> pictures = {"keys.png", "graphics.png", "end.png"};
    // After the copy the comparisons still run, and they now compare the files with themselves.
    // The checks in words further down don't use the fixtures, so they still test the new output.
    if (std::getenv("QX_UPDATE_FIXTURES") != nullptr) {
        for (const auto& name : files) {
            std::filesystem::copy_file(shots / name, kFixtures / name,
                                       std::filesystem::copy_options::overwrite_existing);
        }
        for (const auto& name : pictures) {
            std::filesystem::copy_file(shots / name, kFixtures / name,
                                       std::filesystem::copy_options::overwrite_existing);
        }
    }
    for (const auto& name : files) {
        ASSERT_TRUE(std::filesystem::exists(shots / name)) << name;
        // The equality is tested as a plain truth value, so a mismatch prints the file's name and
        // not its binary content.
        EXPECT_TRUE(fileBytes(shots / name) == fileBytes(kFixtures / name)) << name;
    }
    for (const auto& name : pictures) {
        auto produced = readPng(shots / name);
        auto expected = readPng(kFixtures / name);
        // Both pictures must have been decoded before their fields are read below.
        ASSERT_TRUE(produced && expected) << name;
        EXPECT_EQ(produced->width, expected->width) << name;
        EXPECT_EQ(produced->height, expected->height) << name;
        EXPECT_TRUE(produced->pixels == expected->pixels) << name;
    }
    // Text mode writes no frame buffer, graphics mode no text.
    EXPECT_FALSE(std::filesystem::exists(shots / "keys.vga"));
    EXPECT_FALSE(std::filesystem::exists(shots / "graphics.txt"));
    EXPECT_FALSE(std::filesystem::exists(shots / "graphics.attr"));

    // What the fixtures hold, in words: the command line as DOS splits it, the echoed
    // keys, and the goodbye after returning to text mode.
    EXPECT_EQ(textLine(shots / "keys.txt", 1), "Words: 4 [one] [two] [three] [\u00E9]");
    // Extended keys are echoed as 0 and a scan code: 72 is the Up key and 134 is F12.
    EXPECT_EQ(textLine(shots / "keys.txt", 3), "Hi <0,72><0,134>\u00E9^I");
    EXPECT_EQ(textLine(shots / "end.txt", 0), "Bye.");
}

TEST_F(QxdemoTest, AnExhaustedScriptEndsWith255AndSaysSo) {
    Outcome outcome = runHeadless("ab");
    // 255 is the status of a run that started and was then broken off; 254, tested below, means it
    // was refused before it started.
    EXPECT_EQ(outcome.exitCode, 255);
    EXPECT_EQ(outcome.err, "key script exhausted\n");
    // The echoed keys and the break mark stand on the fourth line, below what the demo prints
    // first.
    EXPECT_EQ(textLine(shots / "end.txt", 3), "ab^C");
}

TEST_F(QxdemoTest, AScriptFromAPipeIsReadAsItComes) {
    // As bash's <(printf ...) hands it over: a FIFO whose writer comes and goes.
    const std::filesystem::path pipe = work / "pipe.keys";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // Opening a FIFO for writing blocks until someone opens it for reading. On this thread it
    // would block before the demo was even started, so the writer gets a thread of its own.
    std::thread writer([&pipe] { std::ofstream(pipe) << "a\nb"; });
    Outcome outcome = runDemo(
        work, {}, {"QX_VIDEO=headless", "QX_KEYS=" + pipe.string(), "QX_SHOTS=" + shots.string()});
    // The thread must be joined before its object is destroyed, or the program would be
    // terminated.
    writer.join();
    EXPECT_EQ(outcome.exitCode, 255);
    EXPECT_EQ(outcome.err, "key script exhausted\n");
    // The line end in the piped text types no key, so the echo is the same as for "ab".
    EXPECT_EQ(textLine(shots / "end.txt", 3), "ab^C");
}

TEST_F(QxdemoTest, NoKeyScriptMeansNoKeys) {
    // With QX_KEYS unset the demo behaves as with an empty script: it runs until it first asks for
    // a key and ends there.
    Outcome outcome = runDemo(work, {}, {"QX_VIDEO=headless", "QX_SHOTS=" + shots.string()});
    EXPECT_EQ(outcome.exitCode, 255);
    EXPECT_EQ(outcome.err, "key script exhausted\n");
    EXPECT_EQ(textLine(shots / "end.txt", 3), "^C");
}

TEST_F(QxdemoTest, RefusalsBeforeTheProgramStartsEndWith254) {
    // A plain file stands where one of the cases needs a folder, so the snapshot folder can't be
    // created below it.
    std::ofstream(work / "plain-file") << "x";
    struct Case {
        const char* what;
        std::vector<std::string> settings;
        std::string errorPart;
    };
    // The fault is on the second line, at the name after the opening character, hence the 2:4
    // expected below.
    std::string keys = writeKeys("ok\nab<Foo>").string();
    // A megabyte that would type 9,000 million keys.
    std::string endless;
    // Each token takes 11 bytes and types 100,000 keys. The first 100 reach the limit of
    // 10,000,000, so the refusal names column 1101, where the next one starts.
    while (endless.size() < (1 << 20))
        endless += "<#1*100000>";
    std::string endlessKeys = (work / "endless.keys").string();
    std::ofstream(endlessKeys) << endless;
    // Key scripts that are read no further than their size or their kind: a file of 100 MB
    // (sparse, so it takes no disk), a device without end, a folder.
    const std::filesystem::path huge = work / "huge.keys";
    std::ofstream(huge) << "x";
    // Extending the file sets its size without writing data. It is far above the limit of 16777216
    // bytes, so it has to be refused for its length.
    std::filesystem::resize_file(huge, 100'000'000);
    // Each case names the settings and a part of the error text. Faults in the script's content
    // are given with path, line and column, while faults of the file itself are given with the
    // path alone. The device never reports an end, so that case finishes only if reading stops at
    // the size limit.
    const Case cases[] = {
        {"key script too long",
         {"QX_VIDEO=headless", "QX_KEYS=" + huge.string()},
         huge.string() + ": longer than 16777216 bytes (16 MiB), the most a key script may have\n"},
        {"key script from a device without end",
         {"QX_VIDEO=headless", "QX_KEYS=/dev/zero"},
         "/dev/zero: longer than 16777216 bytes (16 MiB), the most a key script may have\n"},
        {"key script that is a folder",
         {"QX_VIDEO=headless", "QX_KEYS=" + work.string()},
         work.string() + ": is a folder\n"},
        {"malformed script",
         {"QX_VIDEO=headless", "QX_KEYS=" + keys, "QX_SHOTS=" + shots.string()},
         keys + ":2:4: unknown key \"Foo\"\n"},
        {"script typing too many keys",
         {"QX_VIDEO=headless", "QX_KEYS=" + endlessKeys},
         endlessKeys + ":1:1101: the script types more than 10000000 keys"},
        {"missing script",
         {"QX_VIDEO=headless", "QX_KEYS=" + (work / "none.keys").string()},
         "cannot read the key script"},
        {"snapshot folder inside a file",
         {"QX_VIDEO=headless", "QX_SHOTS=" + (work / "plain-file" / "shots").string()},
         "plain-file"},
        {"unknown host", {"QX_VIDEO=vga"}, "QX_VIDEO is \"vga\""},
    };
    for (const Case& c : cases) {
        Outcome outcome = runDemo(work, {}, c.settings);
        // The status differs from the 255 of an exhausted script, so a caller can tell a refused
        // start from a run that was broken off.
        EXPECT_EQ(outcome.exitCode, 254) << c.what;
        EXPECT_NE(outcome.err.find(c.errorPart), std::string::npos)
            << c.what << ": " << outcome.err;
        // The malformed script is given together with a usable snapshot folder, and even then the
        // refusal must come before the folder is created.
        EXPECT_FALSE(std::filesystem::exists(shots)) << c.what;
    }
}

TEST_F(QxdemoTest, TheTerminalHostNeedsATerminal) {
    // runDemo connects standard input to /dev/null and both outputs to files, so none of the three
    // is a terminal, even when the tests are run from one.
    Outcome outcome = runDemo(work, {}, {"QX_VIDEO=terminal"});
    // Only failure is required here; the exact status is left open.
    EXPECT_NE(outcome.exitCode, 0);
    EXPECT_NE(outcome.err.find("not a terminal"), std::string::npos) << outcome.err;
}

}  // namespace
}  // namespace qx
