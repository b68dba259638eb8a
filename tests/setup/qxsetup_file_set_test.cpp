// "EXIT AND SAVE" saves the setup file and the captured players' key files as one set,
// through the real program: all or nothing at every step that can fail, and one save at a
// time over the set.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/temp_folder.h"

namespace qx::test {
namespace {

namespace fs = std::filesystem;

const std::string kOldSetup =
    "3\r\n1000\r\n20\r\n50\r\n10\r\n10\r\n100\r\n3\r\n500\r\n1\r\n500\r\n1000\r\n300\r\n";
const std::string kOldKeys1 = "a\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng\r\nh\r\n";
const std::string kOldKeys2 = "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n";
// Both players' keys captured, a start value changed, then "EXIT AND SAVE".
const std::string kSession =
    "<Enter>wsadmbl<Space><Down><Enter>ikjlopuy<Down*2><Enter><Right><Esc><Down*5><Enter>";
const std::vector<std::string> kSet = {"setup.qx1", "p1keys.qx1", "p2keys.qx1"};

// A headless run of qxsetup in folder typing script, without snapshots: what it writes is
// the set alone.
ProgramResult runSetup(const std::string& script, const TempFolder& folder,
                       const TempFolder& scratch, const std::vector<std::string>& launcher = {}) {
    scratch.write("keys.txt", script);
    return runProgram("qxsetup", {}, folder.path(), scratch.path(),
                      {"QX_VIDEO=headless", "QX_KEYS=" + (scratch / "keys.txt").string()},
                      launcher);
}

void putOldSet(const TempFolder& folder) {
    folder.write("setup.qx1", kOldSetup);
    folder.write("p1keys.qx1", kOldKeys1);
    folder.write("p2keys.qx1", kOldKeys2);
}

std::vector<std::string> setNow(const TempFolder& folder) {
    std::vector<std::string> bytes;
    for (const std::string& name : kSet)
        bytes.push_back(folder.read(name));
    return bytes;
}

// The save's own files left in the folder.
std::vector<std::string> leftovers(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(".qxtools-"))
            found.push_back(name);
    }
    return found;
}

std::vector<std::string> newSet() {
    TempFolder folder{"qxset-"}, scratch{"qxset-"};
    putOldSet(folder);
    const ProgramResult run = runSetup(kSession, folder, scratch);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return setNow(folder);
}

// Each write, flush and move of the save in turn fails (strace's fault injection), until a
// run meets no more of them: every run ends with the whole new set, or with an error that
// names a file of the set and the whole old set, and nothing of the save behind.
TEST(SetupFileSet, AFailureAtAnyStepLeavesTheWholeOldSetOrTheWholeNewOne) {
#if defined(__SANITIZE_ADDRESS__) || defined(QX_ADDRESS_SANITIZER)
    GTEST_SKIP() << "the sanitizer's run-time makes writes of its own, which the faults would hit";
#endif
    const std::vector<std::string> written = newSet();
    const std::vector<std::string> old = {kOldSetup, kOldKeys1, kOldKeys2};
    ASSERT_NE(written, old);
    struct Fault {
        const char* calls;
        const char* action;
    };
    const Fault faults[] = {
        {"write", "error=ENOSPC"},
        {"fsync", "error=EIO"},
        {"rename,renameat2,link", "error=EIO"},
    };
    for (const Fault& fault : faults) {
        int failures = 0;
        for (int step = 1; step <= 40; ++step) {
            SCOPED_TRACE(std::string(fault.calls) + " fails at call " + std::to_string(step));
            TempFolder folder{"qxset-"}, scratch{"qxset-"};
            putOldSet(folder);
            const std::string log = (scratch / "strace.log").string();
            const std::vector<std::string> launcher =
                straceLauncher(log, {"-f", "-e", std::string("trace=") + fault.calls, "-e",
                                     std::string("inject=") + fault.calls + ":" + fault.action +
                                         ":when=" + std::to_string(step)});
            const ProgramResult run = runSetup(kSession, folder, scratch, launcher);
            const bool met = scratch.read("strace.log").find("INJECTED") != std::string::npos;
            if (!met || run.exitCode == 0) {
                EXPECT_EQ(run.exitCode, 0) << run.err;
                EXPECT_EQ(setNow(folder), written);
                EXPECT_EQ(leftovers(folder.path()), std::vector<std::string>{});
                if (!met)
                    break;
                continue;
            }
            ++failures;
            EXPECT_EQ(setNow(folder), old) << run.err;
            EXPECT_EQ(leftovers(folder.path()), std::vector<std::string>{});
            EXPECT_TRUE(run.err.find(": setup.qx1: ") != std::string::npos ||
                        run.err.find(": p1keys.qx1: ") != std::string::npos ||
                        run.err.find(": p2keys.qx1: ") != std::string::npos)
                << run.err;
            EXPECT_EQ(run.err.find("Success"), std::string::npos) << run.err;
        }
        // Three files, each written, flushed and moved: the faults met every one of them.
        EXPECT_GE(failures, 3) << fault.calls;
    }
}

// A second save of the set waits while another run holds it, and goes on when it is let go.
TEST(SetupFileSet, ASaveWaitsWhileAnotherRunSavesTheSet) {
    const std::vector<std::string> written = newSet();
    TempFolder folder{"qxset-"}, scratch{"qxset-"};
    putOldSet(folder);
    const int held = open((folder / "setup.qx1").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    std::future<ProgramResult> saving =
        std::async(std::launch::async, [&] { return runSetup(kSession, folder, scratch); });
    // However long the other save takes, this one writes nothing meanwhile.
    EXPECT_EQ(saving.wait_for(std::chrono::milliseconds(1500)), std::future_status::timeout);
    EXPECT_EQ(setNow(folder), (std::vector<std::string>{kOldSetup, kOldKeys1, kOldKeys2}));
    close(held);
    const ProgramResult run = saving.get();
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(setNow(folder), written);
}

// Saves of two sessions at once, again and again: the set is always one session's. Each
// session sets its keys and pushes the lives to an end of their range, so what it saves
// does not depend on what it read.
TEST(SetupFileSet, TwoSavesAtOnceNeverMix) {
    const std::string sessionA =
        "<Enter>aaaaaaaa<Down><Enter>AAAAAAAA<Down*2><Enter><Right*150><Esc><Down*5><Enter>";
    const std::string sessionB =
        "<Enter>bbbbbbbb<Down><Enter>BBBBBBBB<Down*2><Enter><Left*150><Esc><Down*5><Enter>";
    auto alone = [](const std::string& session) {
        TempFolder folder{"qxset-"}, scratch{"qxset-"};
        putOldSet(folder);
        EXPECT_EQ(runSetup(session, folder, scratch).exitCode, 0);
        return setNow(folder);
    };
    const std::vector<std::string> savedByA = alone(sessionA), savedByB = alone(sessionB);
    ASSERT_NE(savedByA[0], savedByB[0]);
    TempFolder folder{"qxset-"};
    putOldSet(folder);
    for (int round = 0; round < 15; ++round) {
        TempFolder scratchA{"qxset-"}, scratchB{"qxset-"};
        std::future<ProgramResult> a =
            std::async(std::launch::async, [&] { return runSetup(sessionA, folder, scratchA); });
        const ProgramResult b = runSetup(sessionB, folder, scratchB);
        const ProgramResult resultA = a.get();
        ASSERT_EQ(resultA.exitCode, 0) << resultA.err;
        ASSERT_EQ(b.exitCode, 0) << b.err;
        const std::vector<std::string> now = setNow(folder);
        EXPECT_TRUE(now == savedByA || now == savedByB) << "round " << round;
        EXPECT_EQ(leftovers(folder.path()), std::vector<std::string>{});
    }
}

// The id of a process that has ended: a child that exited and was waited for.
pid_t endedProcess() {
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

// A save of the set removes the copies of its files that saves of ended processes kept
// (their old bytes are out of date once the file is whole again); a running process's
// copies, and the copies of other files, stay.
TEST(SetupFileSet, ASaveRemovesTheKeptCopiesOfItsFilesThatEndedSavesLeft) {
    TempFolder folder{"qxset-"}, scratch{"qxset-"};
    putOldSet(folder);
    const std::string ended = std::to_string(endedProcess());
    const std::vector<std::string> removed = {".qxtools-kept-" + ended + "-a1b2-setup.qx1",
                                              ".qxtools-kept-" + ended + "-c3d4-p2keys.qx1"};
    const std::vector<std::string> kept = {".qxtools-kept-1-e5f6-setup.qx1",
                                           ".qxtools-kept-" + ended + "-a7b8-CASTLE.QX"};
    for (const std::vector<std::string>& names : {removed, kept}) {
        for (const std::string& name : names)
            folder.write(name, "old bytes");
    }
    const ProgramResult run = runSetup(kSession, folder, scratch);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (const std::string& name : removed)
        EXPECT_FALSE(fs::exists(folder / name)) << name;
    for (const std::string& name : kept)
        EXPECT_TRUE(fs::exists(folder / name)) << name;
}

}  // namespace
}  // namespace qx::test
