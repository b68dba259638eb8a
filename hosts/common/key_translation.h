#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <vector>

#include "pc/pc_keys.h"

namespace qx {

// A key of today's keyboards, as a window system or a browser names it, reduced to what
// the PC keyboard tells apart.
enum class HostKey : uint8_t {
    Other,      // a key the PC has no counterpart for
    Modifier,   // Shift, Ctrl, Alt, the system keys and the lock keys
    Character,  // a key that types a character; HostKeyPress says which
    Extended,   // a cursor, editing or function key of the PC's; HostKeyPress says which
    Pause,
    Enter,
    KeypadEnter,
    Escape,
    Backspace,
    Tab,
    Keypad0,
    Keypad1,
    Keypad2,
    Keypad3,
    Keypad4,
    Keypad5,
    Keypad6,
    Keypad7,
    Keypad8,
    Keypad9,
    KeypadPeriod,
};

struct HostModifiers {
    bool shift = false;
    bool ctrl = false;
    bool leftAlt = false;
    bool rightAlt = false;  // AltGr on many layouts
    bool modeSwitch = false;
    bool numLock = false;
};

// One key press. For an Extended key: extendedKey is the PC's key. For a Character key:
// layoutCharacter is what the key types on its own in the user's layout when that is a
// lower-case ASCII character ("a", "[", "2"), else 0; placeCharacter is the character at
// the key's place on a US keyboard, for the chords the BIOS knows by place (letters,
// digits, '-', '='), else 0.
struct HostKeyPress {
    HostKey key = HostKey::Other;
    PcKey extendedKey = PcKey::Up;
    char layoutCharacter = 0;
    char placeCharacter = 0;
    HostModifiers modifiers;
};

// One entry of a host's table of its names for keys ("ArrowUp", SDLK_UP): the name, and
// the key it names, one of the PC's extended keys or another HostKey.
template <typename Name>
struct NamedHostKey {
    Name name;
    HostKey key;
    PcKey extendedKey = PcKey::Up;

    constexpr NamedHostKey(Name keyName, HostKey hostKey) : name(keyName), key(hostKey) {}
    constexpr NamedHostKey(Name keyName, PcKey pcKey)
        : name(keyName), key(HostKey::Extended), extendedKey(pcKey) {}
};

// The press of the key that table gives for name, without characters or modifiers; a
// Character key's when the table lacks the name.
template <typename Name, size_t N>
HostKeyPress pressOfNamedKey(const std::array<NamedHostKey<Name>, N>& table,
                             std::type_identity_t<Name> name) {
    HostKeyPress press;
    press.key = HostKey::Character;
    for (const NamedHostKey<Name>& entry : table) {
        if (entry.name == name) {
            press.key = entry.key;
            press.extendedKey = entry.extendedKey;
            break;
        }
    }
    return press;
}

// What one key press means to the PC: characters for the keyboard queue, a host command,
// or nothing of its own (the printable character then comes from the text it types).
struct KeyAction {
    enum class Kind {
        Characters,        // `characters` go into the keyboard queue
        FromTextInput,     // the text the press types carries its character
        Ignored,           // the PC keyboard gives nothing for this combination
        Break,             // Ctrl-Break
        ToggleFullscreen,  // Alt+Enter
        Screenshot,        // Ctrl+F5
        ToggleGuides,      // Ctrl+F7
        ToggleHelp,        // Ctrl+/
    };
    Kind kind = Kind::Ignored;
    std::vector<uint8_t> characters;

    // True when text that the same press may type must be dropped, because this press
    // already stands for something else.
    bool swallowsText() const { return kind != Kind::FromTextInput; }
};

// Translates a key press the way the PC BIOS does: special keys to their DOS codes (0 then
// the scan code for extended keys), Ctrl+letter to 1 to 26, Alt+letter to its scan code,
// the keypad by Num Lock.
KeyAction translateKeyPress(const HostKeyPress& press);

// The code page 437 characters of typed text (UTF-8); characters the code page lacks and
// control characters are dropped, as no PC key types them.
std::vector<uint8_t> translateTextInput(std::string_view utf8);

}  // namespace qx
