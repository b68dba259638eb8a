/*
 * Types characters into a scripted machine, runs the capture screen for a player, then compares
 * the stored record, the echoes behind the prompts and what is left in the keyboard queue. Keys
 * have to be queued before the capture starts, because reading an empty queue throws
 * KeysExhausted. Players are numbered from 1 in the call but from 0 in the records. A
 * parameterised suite covers the kinds of character; the single tests cover the layout, the
 * captured flag, a left-over scan code, control characters and a second run.
 */
#include "setup/key_capture.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "dos/console.h"
#include "tests/setup/setup_test_support.h"

namespace qx::test {
namespace {

constexpr uint8_t kBlackOnGrey = attr(kBlack, kLightGray);

// The keys of a record in the order they are asked for.
std::string inCaptureOrder(const PlayerKeys& k) {
    // Built from a list of eight characters, so a key stored as 0 stays in the string as a byte
    // and does not end it.
    return {static_cast<char>(k.up),    static_cast<char>(k.down),  static_cast<char>(k.left),
            static_cast<char>(k.right), static_cast<char>(k.mine),  static_cast<char>(k.rbomb),
            static_cast<char>(k.wall),  static_cast<char>(k.launch)};
}

// What stands behind the prompt of window row 4 + index: window columns 30 to 35.
std::string echoAt(const Machine& machine, int index) {
    // A prompt is 23 characters long and starts in column 7, so it ends in 29 and the echo begins
    // in 30. Index 0 is row 4, index 7 is row 11.
    return windowText(machine, 30, 4 + index, 6);
}

struct CaptureCase {
    const char* name;
    std::string typed;  // characters as readKey delivers them
    std::string stored;
    std::array<const char*, 8> echoes;
};

class CaptureTest : public ::testing::TestWithParam<CaptureCase> {};

TEST_P(CaptureTest, StoresEveryCharacterAndEchoesIt) {
    SetupFixture f;
    f.type(GetParam().typed);
    // -1 stands for a capture that returned by itself; a halt would give the program's exit code.
    ASSERT_EQ(f.runUntilHalt([&] { capturePlayerKeys(f.state, 1); }), -1);
    EXPECT_EQ(inCaptureOrder(f.state.records.playerKeys[0]), GetParam().stored);
    for (int i = 0; i < 8; ++i) {
        // The panel's blocks show through to the right of a short echo.
        std::string echo = GetParam().echoes[static_cast<size_t>(i)];
        // "w" becomes w and five blocks, while ERROR! already fills the six columns.
        echo.resize(6, '\xDB');
        EXPECT_EQ(echoAt(f.machine, i), echo) << "prompt " << i;
    }
    // Eight prompts take exactly eight characters, a zero byte included.
    EXPECT_TRUE(f.machine.keyboard.empty());
}

// A string with a zero byte needs its length, 8, spelled out, or it would end in front of that
// byte. H is 72, the scan code of the up arrow, so zero and H are what that key delivers: the zero
// fails the first prompt with ERROR! and H answers the second.
INSTANTIATE_TEST_SUITE_P(
    Keys, CaptureTest,
    ::testing::Values(
        CaptureCase{"PlainKeys", "wsadqerf", "wsadqerf", {"w", "s", "a", "d", "q", "e", "r", "f"}},
        CaptureCase{"CaseAndCodePageMatter",
                    "aAzZ1!\xe1\xff",
                    "aAzZ1!\xe1\xff",
                    {"a", "A", "z", "Z", "1", "!", "\xe1", "\xff"}},
        CaptureCase{"RefusedCharactersAreStoredAndShownAsError",
                    std::string("\r\x1b+-\0xyz", 8),
                    std::string("\r\x1b+-\0xyz", 8),
                    {"ERROR!", "ERROR!", "ERROR!", "ERROR!", "ERROR!", "x", "y", "z"}},
        CaptureCase{"ExtendedKeyGivesZeroThenItsScanCode",
                    std::string("\0Habcdef", 8),
                    std::string("\0Habcdef", 8),
                    {"ERROR!", "H", "a", "b", "c", "d", "e", "f"}},
        CaptureCase{"RepeatedKeysAreAccepted",
                    "kkkkkkkk",
                    "kkkkkkkk",
                    {"k", "k", "k", "k", "k", "k", "k", "k"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Capture, DrawsTheHeadingPromptsAndHelpLineOfThePlayer) {
    SetupFixture f;
    f.type("12345678");
    ASSERT_EQ(f.runUntilHalt([&] { capturePlayerKeys(f.state, 2); }), -1);
    EXPECT_EQ(screenText(f.machine, 1, 25, 80),
              "   PRESS KEYS FOR PLAYER 2  \xB3  NOTE: NO SPECIAL KEYS !                       "
              "   ");
    EXPECT_EQ(screenCell(f.machine, 1, 25).attribute, attr(kBlack, kBrown));
    EXPECT_EQ(screenCell(f.machine, 77, 25).attribute, attr(kBlack, kBrown));
    EXPECT_EQ(windowText(f.machine, 7, 3, 29),
              "\xC4\xC4\xC4\xC4\xC4\xC4 PLAYER 2 KEYS \xC4\xC4\xC4\xC4\xC4\xC4  ");
    const std::array<const char*, 8> prompts = {
        "Press key for up:      ", "Press key for down:    ", "Press key for left:    ",
        "Press key for right:   ", "Press key for mine:    ", "Press key for rbomb:   ",
        "Press key for wall:    ", "Press key for launch:  "};
    for (int i = 0; i < 8; ++i) {
        // 23 characters of prompt and one of echo make 24 columns, 7 to 30. The keys typed are 1
        // to 8, so the prompt with index 2 must show 3.
        EXPECT_EQ(windowText(f.machine, 7, 4 + i, 24),
                  std::string(prompts[static_cast<size_t>(i)]) + static_cast<char>('1' + i));
        for (int column = 7; column <= 30; ++column) {
            EXPECT_EQ(windowCell(f.machine, column, 4 + i).attribute, kBlackOnGrey);
        }
    }
    for (int column = 7; column <= 35; ++column) {
        EXPECT_EQ(windowCell(f.machine, column, 3).attribute, kBlackOnGrey);
    }
    // Player 2 is index 1; the record and the flag of player 1 must keep their starting values.
    EXPECT_EQ(inCaptureOrder(f.state.records.playerKeys[1]), "12345678");
    EXPECT_EQ(f.state.records.playerKeys[0], PlayerKeys{});
    EXPECT_EQ(f.state.records.keysCaptured[1], 1);
    EXPECT_EQ(f.state.records.keysCaptured[0], 0);
}

// With no key queued the first read throws, so a flag that is already 1 by then was set before
// reading.
TEST(Capture, MarksThePlayerCapturedBeforeTheFirstKey) {
    SetupFixture f;
    EXPECT_THROW(capturePlayerKeys(f.state, 1), KeysExhausted);
    EXPECT_EQ(f.state.records.keysCaptured[0], 1);
    EXPECT_EQ(f.state.records.keysCaptured[1], 0);
}

// The arrow delivers 0 and then 80. Seven characters answer the first seven prompts, launch takes
// the 0, and 80 stays queued for whoever reads next.
TEST(Capture, AnExtendedKeyAtTheLastPromptLeavesItsScanCodeWaiting) {
    SetupFixture f;
    f.type("1234567");
    f.typeArrow(80);
    ASSERT_EQ(f.runUntilHalt([&] { capturePlayerKeys(f.state, 1); }), -1);
    EXPECT_EQ(f.state.records.playerKeys[0].launch, 0);
    EXPECT_EQ(echoAt(f.machine, 7), "ERROR!");
    ASSERT_EQ(f.machine.keyboard.size(), 1u);
    EXPECT_EQ(f.machine.keyboard.pop(), 80);
}

TEST(Capture, ControlCharactersActOnTheConsoleAndShowNothing) {
    SetupFixture f;
    const auto blankPanelRow = [&](int row) { return windowText(f.machine, 30, row, 6); };
    // The literal is split because a hex escape has no length limit: \x0a directly followed by
    // abcde would be read as one number.
    f.type(std::string("\x07\x08\x0a", 3) + "abcde");
    ASSERT_EQ(f.runUntilHalt([&] { capturePlayerKeys(f.state, 1); }), -1);
    EXPECT_EQ(inCaptureOrder(f.state.records.playerKeys[0]),
              std::string("\x07\x08\x0a", 3) + "abcde");
    EXPECT_EQ(f.host.bells, 1);
    // Bell, backspace and line feed write nothing: the panel shows through after each prompt.
    EXPECT_EQ(blankPanelRow(4), "\xDB\xDB\xDB\xDB\xDB\xDB");
    // Column 29 is the last blank of the prompt, the cell a backspace from column 30 steps onto;
    // it must still hold a space.
    EXPECT_EQ(windowCell(f.machine, 29, 5).character, ' ');
    EXPECT_EQ(blankPanelRow(5), "\xDB\xDB\xDB\xDB\xDB\xDB");
    EXPECT_EQ(blankPanelRow(6), "\xDB\xDB\xDB\xDB\xDB\xDB");
    EXPECT_EQ(echoAt(f.machine, 4), "b\xDB\xDB\xDB\xDB\xDB");
    // The line feed typed in row 6 does not shift what follows: the next prompt stands in row 7
    // with its echo in column 30.
    EXPECT_EQ(windowText(f.machine, 7, 7, 24), "Press key for right:   a");
}

// Sixteen characters are queued and the two runs take eight each. The capitals show that no key of
// the first run survives.
TEST(Capture, RunningItAgainReplacesAllEightKeys) {
    SetupFixture f;
    f.type("abcdefgh");
    f.type("ABCDEFGH");
    ASSERT_EQ(f.runUntilHalt([&] {
        capturePlayerKeys(f.state, 1);
        capturePlayerKeys(f.state, 1);
    }),
              -1);
    EXPECT_EQ(inCaptureOrder(f.state.records.playerKeys[0]), "ABCDEFGH");
}

}  // namespace
}  // namespace qx::test
