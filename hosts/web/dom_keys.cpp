/*
 * Translates a browser key event into what the PC's keyboard receives. domKeyPress builds a host
 * key press from the physical code, the layout's key text and the modifier bits. domKeyInput
 * passes that press to the shared translateKeyPress and turns the resulting action into characters
 * or a single flag for the page's handler. Nothing is kept between events, so each result depends
 * only on its arguments.
 */
#include "hosts/web/dom_keys.h"

#include <array>

namespace qx {
namespace {

// Keys recognised by their physical code, whatever the layout. The size in the type has to follow
// the list: an extra entry does not compile, and a missing one leaves a blank entry at the end.
constexpr std::array<NamedHostKey<std::string_view>, 52> kNamedCodes = {{
    {"Pause", HostKey::Pause},
    {"Enter", HostKey::Enter},
    {"NumpadEnter", HostKey::KeypadEnter},
    {"Escape", HostKey::Escape},
    {"Backspace", HostKey::Backspace},
    {"Tab", HostKey::Tab},
    {"F1", PcKey::F1},
    {"F2", PcKey::F2},
    {"F3", PcKey::F3},
    {"F4", PcKey::F4},
    {"F5", PcKey::F5},
    {"F6", PcKey::F6},
    {"F7", PcKey::F7},
    {"F8", PcKey::F8},
    {"F9", PcKey::F9},
    {"F10", PcKey::F10},
    {"F11", PcKey::F11},
    {"F12", PcKey::F12},
    {"Home", PcKey::Home},
    {"ArrowUp", PcKey::Up},
    {"PageUp", PcKey::PageUp},
    {"ArrowLeft", PcKey::Left},
    {"ArrowRight", PcKey::Right},
    {"End", PcKey::End},
    {"ArrowDown", PcKey::Down},
    {"PageDown", PcKey::PageDown},
    {"Insert", PcKey::Insert},
    {"Delete", PcKey::Delete},
    {"Numpad0", HostKey::Keypad0},
    {"Numpad1", HostKey::Keypad1},
    {"Numpad2", HostKey::Keypad2},
    {"Numpad3", HostKey::Keypad3},
    {"Numpad4", HostKey::Keypad4},
    {"Numpad5", HostKey::Keypad5},
    {"Numpad6", HostKey::Keypad6},
    {"Numpad7", HostKey::Keypad7},
    {"Numpad8", HostKey::Keypad8},
    {"Numpad9", HostKey::Keypad9},
    {"NumpadDecimal", HostKey::KeypadPeriod},
    {"ShiftLeft", HostKey::Modifier},
    {"ShiftRight", HostKey::Modifier},
    {"ControlLeft", HostKey::Modifier},
    {"ControlRight", HostKey::Modifier},
    {"AltLeft", HostKey::Modifier},
    {"AltRight", HostKey::Modifier},
    {"MetaLeft", HostKey::Modifier},
    {"MetaRight", HostKey::Modifier},
    {"CapsLock", HostKey::Modifier},
    {"NumLock", HostKey::Modifier},
    {"ScrollLock", HostKey::Modifier},
    {"ContextMenu", HostKey::Other},
    {"", HostKey::Other},
}};

// The character of the key at this place on a US keyboard, unshifted; 0 for the others.
char usCharacterOf(std::string_view code) {
    // The length check comes first, so code[3] exists and longer names starting with "Key" do not
    // match. "KeyA" gives 'a'.
    if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z')
        return static_cast<char>(code[3] - 'A' + 'a');
    if (code.size() == 6 && code.starts_with("Digit") && code[5] >= '0' && code[5] <= '9')
        return code[5];
    static constexpr std::array<std::pair<std::string_view, char>, 11> kPunctuation = {{
        {"Minus", '-'},
        {"Equal", '='},
        {"BracketLeft", '['},
        {"BracketRight", ']'},
        {"Backslash", '\\'},
        {"Semicolon", ';'},
        {"Quote", '\''},
        {"Comma", ','},
        {"Period", '.'},
        {"Slash", '/'},
        {"Space", ' '},
    }};
    for (const auto& [name, character] : kPunctuation) {
        if (name == code)
            return character;
    }
    return 0;
}

// True when text is one UTF-8 character.
bool isOneCharacter(std::string_view text) {
    if (text.empty())
        return false;
    const auto lead = static_cast<unsigned char>(text[0]);
    const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return text.size() == length;
}

}  // namespace

HostKeyPress domKeyPress(std::string_view code, std::string_view key, unsigned modifiers) {
    HostKeyPress press = pressOfNamedKey(kNamedCodes, code);
    // Ctrl+Pause is reported by some systems as the Cancel key.
    if (key == "Cancel")
        press.key = HostKey::Pause;
    // Characters are worked out only for a press that is still a plain character after the table
    // lookup and the Cancel case; named keys keep what the lookup gave them.
    if (press.key == HostKey::Character) {
        const char place = usCharacterOf(code);
        // What the key types on its own in the user's layout: a letter in either case is
        // that letter; for the other keys the browser gives the shifted character, so the
        // key's unshifted US character stands for it.
        if (key.size() == 1 &&
            ((key[0] >= 'a' && key[0] <= 'z') || (key[0] >= 'A' && key[0] <= 'Z')))
            press.layoutCharacter = static_cast<char>(key[0] | 0x20);
        else
            press.layoutCharacter = place;
        // Only letters, digits, '-' and '=' also report their US place. On a French layout the key
        // with code "KeyQ" types "a": layoutCharacter is 'a' and placeCharacter 'q'. Shift+1 with
        // key "!" gives '1' for both, while "Semicolon" leaves the place 0.
        const bool placedByUs = (place >= 'a' && place <= 'z') || (place >= '0' && place <= '9') ||
                                place == '-' || place == '=';
        press.placeCharacter = placedByUs ? place : 0;
    }
    // Left Alt and AltGr stay separate, so a modifier value of 6 means Ctrl with left Alt and not
    // AltGr. The Caps Lock bit is not carried over; letter case reaches the program through the
    // key text instead.
    press.modifiers = {
        .shift = (modifiers & kDomShift) != 0,
        .ctrl = (modifiers & kDomCtrl) != 0,
        .leftAlt = (modifiers & kDomAlt) != 0,
        .rightAlt = (modifiers & kDomAltGr) != 0,
        .modeSwitch = false,
        .numLock = (modifiers & kDomNumLock) != 0,
    };
    return press;
}

DomKeyInput domKeyInput(std::string_view code, std::string_view key, unsigned modifiers) {
    // At most one field of the input is set, according to the action's kind.
    const KeyAction action = translateKeyPress(domKeyPress(code, key, modifiers));
    DomKeyInput input;
    switch (action.kind) {
        case KeyAction::Kind::Characters:
            input.characters = action.characters;
            break;
        case KeyAction::Kind::FromTextInput:
            // The typed text comes from key, not code, so the user's layout and Shift decide it.
            // Names such as "ArrowUp" fail the test and leave the characters empty.
            if (isOneCharacter(key))
                input.characters = translateTextInput(key);
            break;
        case KeyAction::Kind::Break:
            input.isBreak = true;
            break;
        case KeyAction::Kind::ToggleGuides:
            input.togglesGuides = true;
            break;
        case KeyAction::Kind::ToggleFullscreen:
            input.togglesFullscreen = true;
            break;
        case KeyAction::Kind::ToggleHelp:
            input.togglesHelp = true;
            break;
        // Any other kind gives an empty input: no flag and no characters.
        default:
            break;
    }
    return input;
}

}  // namespace qx
