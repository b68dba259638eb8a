/*
 * Runs small program bodies on the headless host and checks how a key script drives them: when
 * keys arrive, how waits move the virtual clock, when snapshots are taken and how a run ends. Each
 * test turns a script into a host, runs a body that reads or polls the keyboard, then looks at the
 * exit code, the diagnostics and the snapshot files. Script items take effect in order, and a
 * wait, shot or break holds until the keys before it have been read. Every run with a snapshot
 * folder that can be written also leaves a snapshot named "end", which shows the final screen.
 */
#include "hosts/headless/headless_host.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "dos/console.h"
#include "dos/keyboard.h"
#include "dos/program_end.h"
#include "dos/run_program.h"
#include "pc/clock.h"
#include "pc/machine.h"

namespace qx {
namespace {

constexpr uint64_t kMs = 1'000'000;

// Gives the parsed script. A malformed one is reported with its text, and std::get then throws, so
// the test can't go on with a wrong script.
KeyScript script(std::string_view text) {
    auto parsed = parseKeyScript(text);
    EXPECT_TRUE(std::holds_alternative<KeyScript>(parsed)) << text;
    return std::get<KeyScript>(parsed);
}

// A file that can't be opened gives an empty string, so a missing snapshot shows up as a failed
// comparison of text.
std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class HeadlessHostTest : public testing::Test {
  protected:
    // Each test gets a folder of its own, emptied first, so a snapshot left by an earlier run
    // can't satisfy a check.
    void SetUp() override {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        shots = std::filesystem::path(testing::TempDir()) / "headless_host_test" / info->name();
        std::filesystem::remove_all(shots);
        std::filesystem::create_directories(shots);
    }

    // Runs body on a headless host playing keys; gives the exit code.
    int run(std::string_view keys, const ProgramBody& body) {
        // A test may run several bodies: each call replaces the host, while diagnostics and the
        // snapshot folder carry over. The host stays alive after the run so that its clock and
        // snapshot state can be examined.
        host.emplace(script(keys), shots, diagnostics);
        return runOnHost(*host, {}, shots, body);
    }

    // The first line of a snapshot's text, without trailing blanks.
    std::string shotLine(const std::string& name, int line = 0) {
        std::istringstream in(fileText(shots / (name + ".txt")));
        std::string text;
        for (int i = 0; i <= line; ++i)
            std::getline(in, text);
        // On a blank line find_last_not_of gives npos, and adding 1 wraps to 0, so the result is
        // empty.
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }

    std::filesystem::path shots;
    // Declared before the host that is given it, so it outlives that host.
    std::ostringstream diagnostics;
    std::optional<HeadlessHost> host;
};

// Writes from the top left corner without clearing the line. A shorter text would leave the tail
// of the longer one before it, so tests that show several in turn use words of equal length.
void show(Machine& machine, std::string_view text) {
    gotoXY(machine, 1, 1);
    writeText(machine, text);
}

TEST_F(HeadlessHostTest, KeysTypedDuringADelayStayQueuedInOrder) {
    std::vector<uint8_t> keys;
    int code = run("ab<Up>c", [&](Machine& machine) {
        delayMs(machine, 1000);
        // Four keys make five bytes, because the arrow key is queued as 0 followed by its scan
        // code 72.
        EXPECT_EQ(machine.keyboard.size(), 5u);
        while (keys.size() < 5)
            keys.push_back(readKey(machine));
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(keys, (std::vector<uint8_t>{'a', 'b', 0, 72, 'c'}));
}

TEST_F(HeadlessHostTest, ARepeatedKeyIsTypedAsOftenAsItsCountSays) {
    std::vector<uint8_t> keys;
    int code = run("<#65*3><Right*2>b", [&](Machine& machine) {
        // Three bytes for the repeated character, two for each of the two arrows and one for 'b'
        // make eight.
        while (keys.size() < 8)
            keys.push_back(readKey(machine));
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(keys, (std::vector<uint8_t>{65, 65, 65, 0, 77, 0, 77, 'b'}));
}

TEST_F(HeadlessHostTest, VirtualTimePassesWithoutRealTime) {
    uint64_t afterDelay = 0;
    uint64_t afterFrame = 0;
    auto start = std::chrono::steady_clock::now();
    int code = run("", [&](Machine& machine) {
        delayMs(machine, 60'000);
        afterDelay = machine.host.nowNs();
        waitForNextFrame(machine);
        afterFrame = machine.host.nowNs();
    });
    EXPECT_EQ(code, 0);
    // The body spends a minute of virtual time; finishing within 30 real seconds shows that the
    // host doesn't sleep through it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_EQ(afterDelay, 60'000 * kMs);
    // The wait ends exactly where the next frame begins, not a whole frame length after the delay.
    EXPECT_EQ(afterFrame, frameStartNs(frameAt(afterDelay) + 1));
}

TEST_F(HeadlessHostTest, WaitStartsOnceEarlierKeysAreReadAndHoldsBackLaterKeys) {
    uint64_t readA = 0;
    uint64_t readB = 0;
    uint64_t readC = 0;
    int code = run("a<Wait 250>b<Wait 40>c", [&](Machine& machine) {
        delayMs(machine, 100);  // 'a' waits in the queue; the wait has not started
        EXPECT_EQ(readKey(machine), 'a');
        readA = machine.host.nowNs();
        // The queue is empty and the 250 ms wait is running, so 'b' is not there yet.
        EXPECT_FALSE(keyPressed(machine));
        // The body calls no delay here; the polling alone has to bring the clock to the end of the
        // wait.
        while (!keyPressed(machine)) {
        }
        readB = machine.host.nowNs();
        EXPECT_EQ(readKey(machine), 'b');
        EXPECT_EQ(readKey(machine), 'c');  // waits for the key: the clock jumps
        readC = machine.host.nowNs();
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(readA, 100 * kMs);
    // The times are 100, 350 and 390 ms. Had the first wait begun at time 0, 'b' would have come
    // at 250 ms.
    EXPECT_EQ(readB, readA + 250 * kMs);
    EXPECT_EQ(readC, readB + 40 * kMs);
}

// A program that polls the keyboard through a wait finds the clock at the wait's end on
// its second poll, however long the wait, not after a poll for every millisecond.
TEST_F(HeadlessHostTest, AWaitOfAnyLengthCostsTwoPolls) {
    uint64_t polls = 0;
    uint64_t readAt = 0;
    // 4294967295 is the longest wait a script accepts.
    int code = run("<Wait 4294967295>x", [&](Machine& machine) {
        while (!keyPressed(machine))
            ++polls;
        readAt = machine.host.nowNs();
        EXPECT_EQ(readKey(machine), 'x');
    });
    EXPECT_EQ(code, 0);
    // The first poll finds no key and is counted; the second finds 'x' and ends the loop
    // uncounted.
    EXPECT_EQ(polls, 1u);
    // The product needs 64 bits: it is about 4.3 million seconds in nanoseconds.
    EXPECT_EQ(readAt, uint64_t{4294967295} * kMs);
}

// A long run of plain characters reaches the program whole and in order, with the tokens
// and waits after it in their places.
TEST_F(HeadlessHostTest, ALongRunOfKeysArrivesWholeAndInOrder) {
    std::string run1;
    // The letters cycle through the alphabet, so a lost, doubled or swapped key shows in the
    // comparison.
    for (int i = 0; i < 20'000; ++i)
        run1 += static_cast<char>('a' + i % 26);
    std::string read;
    uint64_t readZ = 0;
    int code = run(run1 + "<Enter><Wait 7>z", [&](Machine& machine) {
        // One more than the run, for the Enter key, which reads as a carriage return.
        for (size_t i = 0; i < run1.size() + 1; ++i)
            read += static_cast<char>(readKey(machine));
        const uint64_t before = machine.host.nowNs();
        EXPECT_EQ(readKey(machine), 'z');
        readZ = machine.host.nowNs() - before;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(read, run1 + "\r");
    EXPECT_EQ(readZ, 7 * kMs);
}

TEST_F(HeadlessHostTest, AKeyDueDuringADelayArrivesThen) {
    int code = run("<Wait 30>z", [&](Machine& machine) {
        EXPECT_FALSE(keyPressed(machine));  // starts the wait
        delayMs(machine, 10);
        // The clock stands at 10 ms, and the key is due at 30 ms.
        EXPECT_TRUE(machine.keyboard.empty());
        delayMs(machine, 50);
        // The clock is now at 60 ms. The key was queued during the delay, without any keyboard
        // test in between.
        EXPECT_FALSE(machine.keyboard.empty());
        EXPECT_EQ(readKey(machine), 'z');
    });
    EXPECT_EQ(code, 0);
}

TEST_F(HeadlessHostTest, ShotIsTakenAtTheFirstKeyboardTestAfterEarlierKeysWereRead) {
    int code = run("ab<Shot s>c", [&](Machine& machine) {
        EXPECT_EQ(readKey(machine), 'a');
        show(machine, "one");
        EXPECT_TRUE(keyPressed(machine));  // 'b' still queued: no shot yet
        EXPECT_FALSE(std::filesystem::exists(shots / "s.txt"));
        EXPECT_EQ(readKey(machine), 'b');
        show(machine, "two");
        delayMs(machine, 20);  // no keyboard test: no shot
        EXPECT_FALSE(std::filesystem::exists(shots / "s.txt"));
        show(machine, "six");
        // This single test finds the queue empty, takes the snapshot while "six" is on the screen,
        // then delivers 'c' and so returns true.
        EXPECT_TRUE(keyPressed(machine));
        show(machine, "ten");
        EXPECT_EQ(readKey(machine), 'c');
    });
    EXPECT_EQ(code, 0);
    // "two" would mean a snapshot taken as soon as 'b' was read or during the delay, and "ten" one
    // taken too late.
    EXPECT_EQ(shotLine("s"), "six");
    EXPECT_EQ(shotLine("end"), "ten");
}

TEST_F(HeadlessHostTest, ShotAfterAWaitIsTakenWhenTheProgramWaitsForAKey) {
    int code = run("<Wait 500><Shot late>q", [&](Machine& machine) {
        show(machine, "before");
        EXPECT_EQ(readKey(machine), 'q');
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(shotLine("late"), "before");
    // The read jumps the clock to the end of the wait, and the snapshot after it costs no time.
    EXPECT_EQ(host->nowNs(), 500 * kMs);
}

TEST_F(HeadlessHostTest, BreakActsOnceEarlierKeysAreRead) {
    std::string read;
    int code = run("ab<Break>c", [&](Machine& machine) {
        // The loop has no exit of its own; the break in the script has to end the body from inside
        // readKey.
        for (;;)
            read.push_back(static_cast<char>(readKey(machine)));
    });
    EXPECT_EQ(code, kBreakExitCode);
    EXPECT_EQ(read, "ab");
    EXPECT_EQ(shotLine("end"), "^C");
    // A break written in the script is a planned end, so the message about an exhausted script
    // must not appear.
    EXPECT_EQ(diagnostics.str(), "");
}

TEST_F(HeadlessHostTest, AnExhaustedScriptEndsTheRunAsCtrlBreak) {
    struct Case {
        const char* name;
        ProgramBody body;
    };
    // A program may block on a key or keep polling for one. Both must end, or a script that is too
    // short would hang the run.
    const Case cases[] = {
        {"reading",
         [](Machine& machine) {
             for (;;)
                 readKey(machine);
         }},
        {"polling",
         [](Machine& machine) {
             for (;;) {
                 if (keyPressed(machine))
                     readKey(machine);
             }
         }},
    };
    for (const Case& c : cases) {
        // The stream collects the messages of all runs in a test, so it is emptied before each
        // case.
        diagnostics.str("");
        EXPECT_EQ(run("xy", c.body), kBreakExitCode) << c.name;
        EXPECT_EQ(diagnostics.str(), "key script exhausted\n") << c.name;
        EXPECT_EQ(shotLine("end"), "^C") << c.name;
    }
}

TEST_F(HeadlessHostTest, AnEmptyScriptEndsAtTheFirstKeyboardTest) {
    bool pastTest = false;
    int code = run("", [&](Machine& machine) {
        show(machine, "hello");
        // The call doesn't return: with nothing left in the script it ends the program, so the
        // next line isn't reached.
        keyPressed(machine);
        pastTest = true;
    });
    EXPECT_EQ(code, kBreakExitCode);
    EXPECT_FALSE(pastTest);
    EXPECT_EQ(diagnostics.str(), "key script exhausted\n");
    // The break mark goes to the cursor, right after the text on the screen.
    EXPECT_EQ(shotLine("end"), "hello^C");
}

TEST_F(HeadlessHostTest, ATrailingWaitRunsOutBeforeTheScriptIsExhausted) {
    int code = run("a<Wait 1000>", [&](Machine& machine) {
        for (;;)
            readKey(machine);
    });
    EXPECT_EQ(code, kBreakExitCode);
    // 'a' is read at time 0, so the run ends when the full second has passed, not at once.
    EXPECT_EQ(host->nowNs(), 1000 * kMs);
    EXPECT_EQ(diagnostics.str(), "key script exhausted\n");
}

TEST_F(HeadlessHostTest, TheEndSnapshotIsWrittenHoweverTheProgramEnds) {
    // None of these bodies touches the keyboard, so the empty script isn't found exhausted and the
    // exit code is the program's own.
    EXPECT_EQ(run("", [](Machine& machine) { show(machine, "normal"); }), 0);
    EXPECT_EQ(shotLine("end"), "normal");
    EXPECT_EQ(run("", [](Machine& machine) { runtimeError(machine, 2); }), 2);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(shotLine("end").rfind("Runtime error 2", 0), 0u);
    EXPECT_EQ(run("",
                  [](Machine& machine) {
                      show(machine, "halted");
                      halt(machine, 7);
                  }),
              7);
    EXPECT_EQ(shotLine("end"), "halted");
}

TEST_F(HeadlessHostTest, ASnapshotThatCannotBeWrittenIsReported) {
    int code = run("<Shot gone>", [&](Machine& machine) {
        // The folder existed when the host was made and vanishes just before the keyboard test
        // that takes the snapshot, so the write itself fails.
        std::filesystem::remove_all(shots);
        keyPressed(machine);
    });
    // The failed write doesn't change how the run ends: the script is exhausted next and gives the
    // usual exit code.
    EXPECT_EQ(code, kBreakExitCode);
    EXPECT_TRUE(host->snapshotFailed());
    EXPECT_NE(diagnostics.str().find("snapshot gone not written"), std::string::npos)
        << diagnostics.str();
}

TEST_F(HeadlessHostTest, WithoutASnapshotFolderNothingIsWritten) {
    HeadlessHost bare(script("<Shot x>"), std::nullopt, diagnostics);
    int code = runOnHost(bare, {}, shots, [](Machine& machine) { keyPressed(machine); });
    EXPECT_EQ(code, kBreakExitCode);
    EXPECT_FALSE(bare.snapshotFailed());
    // Neither the snapshot the script asks for nor the one at the end of a run may appear.
    EXPECT_TRUE(std::filesystem::is_empty(shots));
}

}  // namespace
}  // namespace qx
