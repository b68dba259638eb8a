// qxlevel render on several threads, ended by a signal while its pictures are being saved:
// no temporary file of any thread's save is left behind, and the run ends by that signal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/editor/editor_test_support.h"
#include "tests/support/temp_folder.h"

namespace qx {
namespace {

namespace fs = std::filesystem;

// Runs the qxlevel program as a child process on a folder of identical level files and ends it
// with a signal in the middle of its work. The fixture writes the levels, and the test starts a
// render of them into a new folder for each run. It then polls that folder until a temporary file
// shows up, sends the signal and reaps the child. The wait status and a last look at both folders
// decide the result, once for each signal in the suite.
constexpr int kLevels = 48;
constexpr int kRunsEachSignal = 6;

struct EndingSignal {
    const char* name;
    int number;
};

// GoogleTest finds this by argument-dependent lookup, so its messages show the signal's name
// instead of the struct's raw bytes.
void PrintTo(const EndingSignal& s, std::ostream* out) {
    *out << s.name;
}

// The temporary files of saves in folder.
std::vector<std::string> temporariesIn(const fs::path& folder) {
    std::vector<std::string> found;
    std::error_code error;
    // With the error code, a folder that can't be opened gives an end iterator, and so an empty
    // list rather than an exception.
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(".qxtools-"))
            found.push_back(name);
    }
    return found;
}

// Starts qxlevel with words in folder, its output thrown away, with the signal's default
// action whatever the test's own (a shell may start tests with SIGINT ignored).
pid_t startQxlevel(const std::vector<std::string>& words, const fs::path& folder, int ending) {
    std::vector<std::string> argv = {std::string(QX_BIN_DIR) + "/qxlevel"};
    argv.insert(argv.end(), words.begin(), words.end());
    // These pointers lead into the strings of argv, which must not grow or change from here until
    // execv.
    std::vector<char*> pointers;
    for (std::string& word : argv)
        pointers.push_back(word.data());
    pointers.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        ::signal(ending, SIG_DFL);
        // A blocked signal mask survives execv, so without this an inherited block would leave the
        // signal pending and the child running.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        if (chdir(folder.c_str()) != 0 || !freopen("/dev/null", "w", stdout) ||
            !freopen("/dev/null", "w", stderr)) {
            // _exit keeps the forked copy from running the test program's exit handlers; the 127
            // then fails the parent's check for exit status 0.
            _exit(127);
        }
        execv(pointers[0], pointers.data());
        _exit(127);
    }
    return child;
}

class RenderSignalsTest : public testing::TestWithParam<EndingSignal> {
  protected:
    RenderSignalsTest() {
        test::installBackground(work.path());
        const std::string level = test::levelText({"#1", "15", "10", "$1", "20", "30", "n"});
        for (int i = 0; i < kLevels; ++i) {
            const std::string name = "L" + std::to_string(i) + ".QX";
            work.write(name, level);
            levels.push_back(name);
        }
    }

    test::TempFolder work{"render-signals-"};
    std::vector<std::string> levels;
};

TEST_P(RenderSignalsTest, NoThreadLeavesItsTemporaryFile) {
    const EndingSignal& ending = GetParam();
    int interrupted = 0;
    for (int run = 0; run < kRunsEachSignal; ++run) {
        SCOPED_TRACE("run " + std::to_string(run + 1));
        const fs::path out = work / ("out-" + std::to_string(run));
        fs::create_directory(out);
        // The output folder is given by its name alone, since the child changes to the work folder
        // before it runs.
        std::vector<std::string> words = {
            "render", "-j", "4", "--scale", "8", "-o", out.filename().string()};
        words.insert(words.end(), levels.begin(), levels.end());
        const pid_t child = startQxlevel(words, work.path(), ending.number);
        // A failed fork gives -1, and kill with -1 would signal every process the user may reach.
        ASSERT_GT(child, 0);
        // The signal comes while a save has its temporary file, or once pictures are out.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        int status = 0;
        bool ended = false;
        while (std::chrono::steady_clock::now() < giveUp) {
            // A child reaped here must not be signalled later, as its process id may already be
            // reused.
            if (waitpid(child, &status, WNOHANG) == child) {
                ended = true;
                break;
            }
            if (!temporariesIn(out).empty())
                break;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        if (!ended) {
            kill(child, ending.number);
            ASSERT_EQ(waitpid(child, &status, 0), child);
        }
        if (WIFSIGNALED(status)) {
            EXPECT_EQ(WTERMSIG(status), ending.number);
            ++interrupted;
        } else {
            // A run may finish before the signal takes effect; that is accepted if it exits with
            // 0.
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        }
        EXPECT_EQ(temporariesIn(out), std::vector<std::string>{});
        EXPECT_EQ(temporariesIn(work.path()), std::vector<std::string>{});
    }
    // Without this the test could pass with all 6 runs finishing normally, having shown nothing
    // about signals.
    EXPECT_GT(interrupted, 0) << "no run was ended by the signal";
}

INSTANTIATE_TEST_SUITE_P(Signals, RenderSignalsTest,
                         testing::Values(EndingSignal{"SIGINT", SIGINT},
                                         EndingSignal{"SIGTERM", SIGTERM},
                                         EndingSignal{"SIGHUP", SIGHUP}),
                         [](const testing::TestParamInfo<EndingSignal>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace qx
