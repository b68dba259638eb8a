/*
 * Checks what a browser key press gives the PC program: the place, text and modifiers of a press
 * go through domKeyInput, and the result is compared with the expected character bytes, Break flag
 * and host toggles. The one parameterised test runs once for each row of kCases and shares no
 * state between rows, so another press needs only another row. Several rows differ from a
 * neighbour in layout or Num Lock alone, to pin down whether the key's place or its character
 * decides.
 */
#include "hosts/web/dom_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qx {
namespace {

// Rows fill this by position, so a field added in the middle shifts the values of the whole table;
// a new expectation fits at the end, with a default.
struct Case {
    const char* name;
    const char* code;
    // UTF-8 text or a key's name. The two bytes of e acute in AccentOnAzerty must come out as the
    // single code page byte 0x82, while "Dead" must type nothing.
    const char* key;
    // Bits, joined with |. The AltGr rows set Ctrl too, and "@" must still come out as itself, not
    // as a Ctrl code.
    unsigned modifiers;
    bool isBreak;
    // In the order the program reads them: a plain key is one byte, an extended key is 0 and then
    // its code, as 0, 72 for Up. Empty means the program gets nothing.
    std::vector<uint8_t> characters;
    // The toggles default to false, so only rows for host commands spell them out.
    bool togglesGuides = false;
    bool togglesFullscreen = false;
    bool togglesHelp = false;
};

class DomKeysTest : public testing::TestWithParam<Case> {};

// All five results are compared in every row, so a host command such as Alt+Enter must also leave
// the characters empty, and an ordinary key must set no toggle.
TEST_P(DomKeysTest, GivesWhatThePcKeyboardGives) {
    const Case& c = GetParam();
    const DomKeyInput input = domKeyInput(c.code, c.key, c.modifiers);
    EXPECT_EQ(input.isBreak, c.isBreak);
    EXPECT_EQ(input.characters, c.characters);
    EXPECT_EQ(input.togglesGuides, c.togglesGuides);
    EXPECT_EQ(input.togglesFullscreen, c.togglesFullscreen);
    EXPECT_EQ(input.togglesHelp, c.togglesHelp);
}

constexpr unsigned kNone = 0;
constexpr unsigned kShift = kDomShift;
constexpr unsigned kCtrl = kDomCtrl;
constexpr unsigned kAlt = kDomAlt;
constexpr unsigned kNum = kDomNumLock;

// The same presses as the window's, as browsers report them: code is the key's place,
// key what the user's layout makes of it.
const Case kCases[] = {
    {"Letter", "KeyA", "a", kNone, false, {'a'}},
    {"ShiftLetter", "KeyA", "A", kShift, false, {'A'}},
    {"ShiftOne", "Digit1", "!", kShift, false, {'!'}},
    {"LetterOnAzerty", "KeyQ", "a", kNone, false, {'a'}},
    {"AccentOnAzerty", "Digit2", "\xc3\xa9", kNone, false, {0x82}},
    {"CharacterCp437Lacks", "KeyE", "\xe2\x82\xac", kDomAltGr | kCtrl, false, {}},
    {"DeadKey", "BracketLeft", "Dead", kNone, false, {}},
    {"Space", "Space", " ", kNone, false, {' '}},
    {"CtrlSpace", "Space", " ", kCtrl, false, {' '}},
    {"Enter", "Enter", "Enter", kNone, false, {13}},
    {"KeypadEnter", "NumpadEnter", "Enter", kNum, false, {13}},
    {"CtrlEnter", "Enter", "Enter", kCtrl, false, {10}},
    {"AltEnter", "Enter", "Enter", kAlt, false, {}, false, true},
    {"AltKeypadEnter", "NumpadEnter", "Enter", kAlt, false, {}, false, true},
    {"Escape", "Escape", "Escape", kNone, false, {27}},
    {"Backspace", "Backspace", "Backspace", kNone, false, {8}},
    {"Tab", "Tab", "Tab", kNone, false, {9}},
    {"ShiftTab", "Tab", "Tab", kShift, false, {0, 15}},
    {"Up", "ArrowUp", "ArrowUp", kNone, false, {0, 72}},
    {"CtrlRight", "ArrowRight", "ArrowRight", kCtrl, false, {0, 116}},
    {"PageDown", "PageDown", "PageDown", kNone, false, {0, 81}},
    {"Delete", "Delete", "Delete", kNone, false, {0, 83}},
    {"F1", "F1", "F1", kNone, false, {0, 59}},
    {"F12", "F12", "F12", kNone, false, {0, 134}},
    {"ShiftF1", "F1", "F1", kShift, false, {0, 84}},
    {"KeypadEightNumLock", "Numpad8", "8", kNum, false, {'8'}},
    {"KeypadEight", "Numpad8", "ArrowUp", kNone, false, {0, 72}},
    {"KeypadFive", "Numpad5", "Clear", kNone, false, {}},
    {"KeypadPlus", "NumpadAdd", "+", kNum, false, {'+'}},
    {"CtrlA", "KeyA", "a", kCtrl, false, {1}},
    {"CtrlShiftC", "KeyC", "C", kCtrl | kShift, false, {3}},
    {"CtrlQOnAzerty", "KeyA", "q", kCtrl, false, {17}},
    {"CtrlLeftBracket", "BracketLeft", "[", kCtrl, false, {27}},
    {"CtrlTwo", "Digit2", "2", kCtrl, false, {0, 3}},
    {"CtrlOne", "Digit1", "1", kCtrl, false, {}},
    {"AltQ", "KeyQ", "q", kAlt, false, {0, 16}},
    {"AltAOnAzerty", "KeyQ", "a", kAlt, false, {0, 16}},
    {"AltOne", "Digit1", "1", kAlt, false, {0, 120}},
    {"AltComma", "Comma", ",", kAlt, false, {}},
    // AltGr, which Windows also reports as Ctrl and Alt held, types the layout's character.
    {"AltGrTwoOnAzerty", "Digit0", "@", kDomAltGr | kCtrl, false, {'@'}},
    {"ShiftAlone", "ShiftLeft", "Shift", kShift, false, {}},
    {"CtrlPause", "Pause", "Pause", kCtrl, true, {}},
    {"CtrlPauseAsCancel", "Pause", "Cancel", kCtrl, true, {}},
    {"CtrlBreakKeyOfLaptops", "", "Cancel", kCtrl, true, {}},
    {"PauseAlone", "Pause", "Pause", kNone, false, {}},
    {"CtrlF7", "F7", "F7", kCtrl, false, {}, true},
    // Ctrl+/ gives the PC nothing: the page's help.
    {"CtrlSlash", "Slash", "/", kCtrl, false, {}, false, false, true},
    {"F7", "F7", "F7", kNone, false, {0, 65}},
    {"ContextMenu", "ContextMenu", "ContextMenu", kNone, false, {}},
};

// The row's name becomes the end of the test's name, so names must be unique and made of letters
// and digits, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Presses, DomKeysTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
}  // namespace qx
