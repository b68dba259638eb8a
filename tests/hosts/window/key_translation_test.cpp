/*
 * Checks the two halves of the window's keyboard input. translateKeyDown turns an SDL key press
 * into an action: bytes for the program, a command for the host, nothing, or a note that the
 * character will come as text. translateTextInput turns that text from UTF-8 into code page 437.
 * swallowsText links the two, telling whether the text that accompanies a press must be held back
 * so that one press is not taken twice. Key presses are covered by a table with one test a row,
 * the rest by plain tests.
 */
#include "hosts/window/key_translation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qx {
namespace {

using Kind = KeyAction::Kind;
using Bytes = std::vector<uint8_t>;

// One press and the action it must give. The key and the scan code are separate because they part
// on other layouts: SDLK_q at SDL_SCANCODE_A gives 17 with Ctrl, q being the 17th letter, but 0,
// 30 with Alt, which goes by the place.
struct KeyCase {
    const char* name;
    SDL_Keycode key;
    SDL_Scancode scancode;
    // SDL's modifier bits, with left and right keys distinct: right Alt alone counts as AltGr in
    // AltGrQ, where left Alt makes the chord of AltQ.
    uint16_t modifiers;
    Kind kind;
    // Filled only when the kind is Characters; for the other kinds the table expects it empty.
    Bytes characters;
};

class KeyDownTest : public testing::TestWithParam<KeyCase> {};

// Kind and bytes are both compared, as neither is enough alone: Ignored and FromTextInput both
// carry no bytes, yet differ in whether a character may still follow.
TEST_P(KeyDownTest, GivesTheDosCharacters) {
    const KeyCase& c = GetParam();
    KeyAction action = translateKeyDown(c.key, c.scancode, c.modifiers);
    EXPECT_EQ(action.kind, c.kind);
    EXPECT_EQ(action.characters, c.characters);
}

// These must stay constant expressions: kNum | kShift has type int, and the braces of a row accept
// it as uint16_t only because the compiler can see that the value fits.
constexpr uint16_t kNone = KMOD_NONE;
constexpr uint16_t kShift = KMOD_LSHIFT;
constexpr uint16_t kCtrl = KMOD_LCTRL;
constexpr uint16_t kAlt = KMOD_LALT;
constexpr uint16_t kNum = KMOD_NUM;

// Function keys run in sequence up to F10, so F1 at 59 puts F10 at 59 + 9 = 68, but F11 and F12
// stand apart at 133 and 134. Ctrl with a letter gives its place in the alphabet, 1 for A and 26
// for Z. Where chords overlap the rows fix which rule wins: Ctrl+Alt+Q is text and not a Ctrl
// code, and right Alt+Enter is still the fullscreen command although right Alt otherwise types
// text.
const KeyCase kKeyCases[] = {
    // Keys that type a control character.
    {"Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, kNone, Kind::Characters, {13}},
    {"KeypadEnter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, kNum, Kind::Characters, {13}},
    {"CtrlEnter", SDLK_RETURN, SDL_SCANCODE_RETURN, kCtrl, Kind::Characters, {10}},
    {"Escape", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, kNone, Kind::Characters, {27}},
    {"Backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, kNone, Kind::Characters, {8}},
    {"CtrlBackspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, kCtrl, Kind::Characters, {127}},
    {"Tab", SDLK_TAB, SDL_SCANCODE_TAB, kNone, Kind::Characters, {9}},
    {"ShiftTab", SDLK_TAB, SDL_SCANCODE_TAB, kShift, Kind::Characters, {0, 15}},
    // Extended keys: 0, then the scan code.
    {"Up", SDLK_UP, SDL_SCANCODE_UP, kNone, Kind::Characters, {0, 72}},
    {"Down", SDLK_DOWN, SDL_SCANCODE_DOWN, kNone, Kind::Characters, {0, 80}},
    {"Left", SDLK_LEFT, SDL_SCANCODE_LEFT, kNone, Kind::Characters, {0, 75}},
    {"Right", SDLK_RIGHT, SDL_SCANCODE_RIGHT, kNone, Kind::Characters, {0, 77}},
    {"ShiftRight", SDLK_RIGHT, SDL_SCANCODE_RIGHT, kShift, Kind::Characters, {0, 77}},
    {"CtrlRight", SDLK_RIGHT, SDL_SCANCODE_RIGHT, kCtrl, Kind::Characters, {0, 116}},
    {"CtrlLeft", SDLK_LEFT, SDL_SCANCODE_LEFT, kCtrl, Kind::Characters, {0, 115}},
    {"Home", SDLK_HOME, SDL_SCANCODE_HOME, kNone, Kind::Characters, {0, 71}},
    {"End", SDLK_END, SDL_SCANCODE_END, kNone, Kind::Characters, {0, 79}},
    {"PageUp", SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, kNone, Kind::Characters, {0, 73}},
    {"PageDown", SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, kNone, Kind::Characters, {0, 81}},
    {"Insert", SDLK_INSERT, SDL_SCANCODE_INSERT, kNone, Kind::Characters, {0, 82}},
    {"Delete", SDLK_DELETE, SDL_SCANCODE_DELETE, kNone, Kind::Characters, {0, 83}},
    {"F1", SDLK_F1, SDL_SCANCODE_F1, kNone, Kind::Characters, {0, 59}},
    {"F10", SDLK_F10, SDL_SCANCODE_F10, kNone, Kind::Characters, {0, 68}},
    {"F11", SDLK_F11, SDL_SCANCODE_F11, kNone, Kind::Characters, {0, 133}},
    {"F12", SDLK_F12, SDL_SCANCODE_F12, kNone, Kind::Characters, {0, 134}},
    {"ShiftF1", SDLK_F1, SDL_SCANCODE_F1, kShift, Kind::Characters, {0, 84}},
    {"CtrlF1", SDLK_F1, SDL_SCANCODE_F1, kCtrl, Kind::Characters, {0, 94}},
    {"AltF10", SDLK_F10, SDL_SCANCODE_F10, kAlt, Kind::Characters, {0, 113}},
    {"ShiftF12", SDLK_F12, SDL_SCANCODE_F12, kShift, Kind::Characters, {0, 136}},
    // The keypad: digits by Num Lock (Shift inverts it), the cursor block otherwise.
    {"KeypadEightNumLock", SDLK_KP_8, SDL_SCANCODE_KP_8, kNum, Kind::FromTextInput, {}},
    {"KeypadEight", SDLK_KP_8, SDL_SCANCODE_KP_8, kNone, Kind::Characters, {0, 72}},
    {"ShiftKeypadEightNumLock",
     SDLK_KP_8,
     SDL_SCANCODE_KP_8,
     kNum | kShift,
     Kind::Characters,
     {0, 72}},
    {"ShiftKeypadTwo", SDLK_KP_2, SDL_SCANCODE_KP_2, kShift, Kind::FromTextInput, {}},
    {"KeypadOne", SDLK_KP_1, SDL_SCANCODE_KP_1, kNone, Kind::Characters, {0, 79}},
    {"KeypadNine", SDLK_KP_9, SDL_SCANCODE_KP_9, kNone, Kind::Characters, {0, 73}},
    {"KeypadZero", SDLK_KP_0, SDL_SCANCODE_KP_0, kNone, Kind::Characters, {0, 82}},
    {"KeypadPeriod", SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, kNone, Kind::Characters, {0, 83}},
    {"KeypadFive", SDLK_KP_5, SDL_SCANCODE_KP_5, kNone, Kind::Ignored, {}},
    {"KeypadPlus", SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, kNone, Kind::FromTextInput, {}},
    // Ctrl chords.
    {"CtrlA", SDLK_a, SDL_SCANCODE_A, kCtrl, Kind::Characters, {1}},
    {"CtrlZ", SDLK_z, SDL_SCANCODE_Z, KMOD_RCTRL, Kind::Characters, {26}},
    {"CtrlShiftC", SDLK_c, SDL_SCANCODE_C, kCtrl | kShift, Kind::Characters, {3}},
    {"CtrlQOnAzerty", SDLK_q, SDL_SCANCODE_A, kCtrl, Kind::Characters, {17}},
    {"CtrlLeftBracket", SDLK_LEFTBRACKET, SDL_SCANCODE_LEFTBRACKET, kCtrl, Kind::Characters, {27}},
    {"CtrlOne", SDLK_1, SDL_SCANCODE_1, kCtrl, Kind::Ignored, {}},
    // Ctrl and "/", which gives the PC nothing, is the host's help.
    {"CtrlSlash", SDLK_SLASH, SDL_SCANCODE_SLASH, kCtrl, Kind::ToggleHelp, {}},
    // Alt chords by the key's place: Alt+Q is scan code 16 on every layout.
    {"AltQ", SDLK_q, SDL_SCANCODE_Q, kAlt, Kind::Characters, {0, 16}},
    {"AltAOnAzerty", SDLK_q, SDL_SCANCODE_A, kAlt, Kind::Characters, {0, 30}},
    {"AltM", SDLK_m, SDL_SCANCODE_M, kAlt, Kind::Characters, {0, 50}},
    {"AltOne", SDLK_1, SDL_SCANCODE_1, kAlt, Kind::Characters, {0, 120}},
    {"AltZero", SDLK_0, SDL_SCANCODE_0, kAlt, Kind::Characters, {0, 129}},
    {"AltComma", SDLK_COMMA, SDL_SCANCODE_COMMA, kAlt, Kind::Ignored, {}},
    // AltGr (right Alt, or Ctrl+Alt) types characters of the layout.
    {"AltGrQ", SDLK_q, SDL_SCANCODE_Q, KMOD_RALT, Kind::FromTextInput, {}},
    {"CtrlAltQ", SDLK_q, SDL_SCANCODE_Q, kCtrl | kAlt, Kind::FromTextInput, {}},
    // Printable keys and lone modifiers leave the character to text input.
    {"LetterA", SDLK_a, SDL_SCANCODE_A, kNone, Kind::FromTextInput, {}},
    {"ShiftOne", SDLK_1, SDL_SCANCODE_1, kShift, Kind::FromTextInput, {}},
    {"Space", SDLK_SPACE, SDL_SCANCODE_SPACE, kNone, Kind::FromTextInput, {}},
    {"CapsLockA", SDLK_a, SDL_SCANCODE_A, KMOD_CAPS, Kind::FromTextInput, {}},
    {"LeftShiftAlone", SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, kShift, Kind::FromTextInput, {}},
    {"CtrlAlone", SDLK_LCTRL, SDL_SCANCODE_LCTRL, kCtrl, Kind::FromTextInput, {}},
    // Host commands, which the program never sees.
    {"AltEnter", SDLK_RETURN, SDL_SCANCODE_RETURN, kAlt, Kind::ToggleFullscreen, {}},
    {"RightAltEnter", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_RALT, Kind::ToggleFullscreen, {}},
    {"CtrlF5", SDLK_F5, SDL_SCANCODE_F5, kCtrl, Kind::Screenshot, {}},
    {"CtrlF7", SDLK_F7, SDL_SCANCODE_F7, kCtrl, Kind::ToggleGuides, {}},
    {"CtrlPause", SDLK_PAUSE, SDL_SCANCODE_PAUSE, kCtrl, Kind::Break, {}},
    {"PauseAlone", SDLK_PAUSE, SDL_SCANCODE_PAUSE, kNone, Kind::Ignored, {}},
};

// ValuesIn copies the rows, and each becomes a test of its own, so one failing key does not hide
// the others.
INSTANTIATE_TEST_SUITE_P(Keys, KeyDownTest, testing::ValuesIn(kKeyCases),
                         [](const testing::TestParamInfo<KeyCase>& info) {
                             // GoogleTest accepts only unique names of letters, digits and
                             // underscores here; the name lets a filter pick out one key.
                             return std::string(info.param.name);
                         });

// Takes one press of each sort, since the answer must follow from the kind of action and not from
// whether the key is printable.
TEST(KeyActionTest, OnlyKeysLeftToTextInputLetTheirTextThrough) {
    // A plain letter gives no bytes on key down, so its text is the only way the character
    // arrives.
    EXPECT_FALSE(translateKeyDown(SDLK_a, SDL_SCANCODE_A, kNone).swallowsText());
    // Alt+A has already given 0, 30; an "a" let through after it would be a second key.
    EXPECT_TRUE(translateKeyDown(SDLK_a, SDL_SCANCODE_A, kAlt).swallowsText());
    // An ignored chord holds its text back too, or Ctrl+1 could still type a "1".
    EXPECT_TRUE(translateKeyDown(SDLK_1, SDL_SCANCODE_1, kCtrl).swallowsText());
    EXPECT_TRUE(translateKeyDown(SDLK_RETURN, SDL_SCANCODE_RETURN, kAlt).swallowsText());
    // Without Num Lock this is the Up key, 0, 72, and must not type an "8" as well.
    EXPECT_TRUE(translateKeyDown(SDLK_KP_8, SDL_SCANCODE_KP_8, kNone).swallowsText());
}

// The result has one byte a character, however many bytes UTF-8 needs: two for e acute, three for
// the box line.
TEST(TextInputTest, MapsUnicodeToCodePage437) {
    EXPECT_EQ(translateTextInput("!"), Bytes({'!'}));
    // One call may carry several characters; they keep their order, and the space at the end
    // stays.
    EXPECT_EQ(translateTextInput("aZ9 "), Bytes({'a', 'Z', '9', ' '}));
    EXPECT_EQ(translateTextInput("\xC3\xA9"), Bytes({0x82}));      // e acute
    EXPECT_EQ(translateTextInput("\xC3\x9F"), Bytes({0xE1}));      // sharp s
    EXPECT_EQ(translateTextInput("\xC2\xA3"), Bytes({0x9C}));      // pound sign
    EXPECT_EQ(translateTextInput("\xE2\x94\x80"), Bytes({0xC4}));  // box line
}

// What cannot be typed vanishes without a substitute such as "?", and the rest of the text is
// kept.
TEST(TextInputTest, DropsWhatNoKeyTypes) {
    EXPECT_EQ(translateTextInput("\xE2\x82\xAC"), Bytes());  // euro sign: not in the code page
    // Control characters reach the program through translateKeyDown instead, as 1 does for Ctrl+A.
    EXPECT_EQ(translateTextInput("\x01\x7F"), Bytes());      // control characters
    // The byte 0xFF never occurs in UTF-8; it alone is dropped and decoding goes on with the next.
    // The literal is split because "a" is a hex digit and would otherwise be read as part of the
    // escape.
    EXPECT_EQ(translateTextInput("\xFF"
                                 "a"),
              Bytes({'a'}));  // malformed byte skipped
    EXPECT_EQ(translateTextInput(""), Bytes());
}

}  // namespace
}  // namespace qx
