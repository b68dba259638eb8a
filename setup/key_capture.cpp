/*
 * Draws the key screen of one player and fills that player's record with eight key presses. The
 * prompts are walked in step with kPlayerKeyOrder, so one index selects both the row on the screen
 * and the field that receives the character. Each character is stored before it is echoed, and the
 * echo changes only what is shown.
 */
#include "setup/key_capture.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "dos/console.h"
#include "dos/keyboard.h"
#include "pc/clock.h"
#include "setup/screen_frame.h"
#include "setup/setup_state.h"

namespace qx {

namespace {

constexpr std::array<uint8_t, 5> kRefusedKeyCharacters = {0, 13, 27, '+', '-'};

struct CapturePrompt {
    int windowRow;
    std::string_view text;
};

// Entry i must match entry i of kPlayerKeyOrder: the third prompt, on row 6, asks for left and
// fills PlayerKeys::left. Reordering one table alone would put keys into the wrong fields.
constexpr std::array<CapturePrompt, 8> kPrompts = {{
    {4, "Press key for up:      "},
    {5, "Press key for down:    "},
    {6, "Press key for left:    "},
    {7, "Press key for right:   "},
    {8, "Press key for mine:    "},
    {9, "Press key for rbomb:   "},
    {10, "Press key for wall:    "},
    {11, "Press key for launch:  "},
}};
// Equal lengths line the echoes up: text of 23 characters from column 7 leaves the cursor at
// column 30.
static_assert(std::all_of(kPrompts.begin(), kPrompts.end(),
                          [](const CapturePrompt& p) { return p.text.size() == 23; }));

constexpr std::array<std::string_view, kPlayerCount> kHelpLines = {
    "   PRESS KEYS FOR PLAYER 1  \xB3  NOTE: NO SPECIAL KEYS !                       ",
    "   PRESS KEYS FOR PLAYER 2  \xB3  NOTE: NO SPECIAL KEYS !                       ",
};
static_assert(kHelpLines[0].size() == 77 && kHelpLines[1].size() == 77);

constexpr std::array<std::string_view, kPlayerCount> kHeadings = {
    "\xC4\xC4\xC4\xC4\xC4\xC4 PLAYER 1 KEYS \xC4\xC4\xC4\xC4\xC4\xC4  ",
    "\xC4\xC4\xC4\xC4\xC4\xC4 PLAYER 2 KEYS \xC4\xC4\xC4\xC4\xC4\xC4  ",
};
static_assert(kHeadings[0].size() == 29 && kHeadings[1].size() == 29);

constexpr int kTextColumn = 7;
constexpr int kHeadingRow = 3;
constexpr unsigned kPauseBeforePromptsMs = 350;
constexpr unsigned kPauseAfterLastEchoMs = 500;

// Shows a captured key at the cursor: "ERROR!" for the characters the game cannot use as
// a control key (0, ENTER, ESC, "+", "-"), else the character itself.
void echoCapturedKey(Machine& machine, uint8_t character) {
    if (std::find(kRefusedKeyCharacters.begin(), kRefusedKeyCharacters.end(), character) !=
        kRefusedKeyCharacters.end()) {
        writeText(machine, "ERROR!");
    } else {
        writeChar(machine, character);
    }
}

}  // namespace

void capturePlayerKeys(SetupState& state, int player) {
    Machine& machine = state.machine;
    const ScreenColors& colors = state.colors;
    // player must be 1 or 2; the index is not checked before it is used on the arrays of two.
    const int index = player - 1;
    state.records.keysCaptured[index] = 1;

    writeHelpLine(state, kHelpLines[index]);
    drawSubScreenFrame(state);
    setTextBackground(machine, colors.panelColor);
    setTextColor(machine, colors.labelColor);
    gotoXY(machine, kTextColumn, kHeadingRow);
    writeText(machine, kHeadings[index]);
    delayMs(machine, kPauseBeforePromptsMs);

    setTextBackground(machine, colors.panelColor);
    setTextColor(machine, colors.labelColor);
    PlayerKeys& keys = state.records.playerKeys[index];
    for (size_t i = 0; i < kPrompts.size(); ++i) {
        gotoXY(machine, kTextColumn, kPrompts[i].windowRow);
        writeText(machine, kPrompts[i].text);
        // Each pass takes one character and moves on whatever it was, so the same character can
        // end up in several fields.
        const uint8_t character = readKey(machine);
        keys.*kPlayerKeyOrder[i] = character;
        echoCapturedKey(machine, character);
    }
    // Keeps the last echo on the screen for a moment, because the menu empties its window as soon
    // as this returns.
    delayMs(machine, kPauseAfterLastEchoMs);
}

}  // namespace qx
