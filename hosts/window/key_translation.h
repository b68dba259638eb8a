#pragma once

#include <SDL_keyboard.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace qx {

// What one SDL key press means to the PC: characters for the keyboard queue, a host
// command, or nothing of its own (the printable character then comes from text input).
struct KeyAction {
    enum class Kind {
        Characters,        // `characters` go into the keyboard queue
        FromTextInput,     // the key's text input event carries its character
        Ignored,           // the PC keyboard gives nothing for this combination
        Break,             // Ctrl-Break
        ToggleFullscreen,  // Alt+Enter
        Screenshot,        // Ctrl+F5
        ToggleGuides,      // Ctrl+F7
    };
    Kind kind = Kind::Ignored;
    std::vector<uint8_t> characters;

    // True when a text input event that the same press may produce must be dropped,
    // because this press already stands for something else.
    bool swallowsText() const { return kind != Kind::FromTextInput; }
};

// Translates a key press (layout key code, physical scan code, modifier state) the way the
// PC BIOS does: special keys to their DOS codes (0 then the scan code for extended keys),
// Ctrl+letter to 1 to 26, Alt+letter to its scan code, the keypad by Num Lock.
KeyAction translateKeyDown(SDL_Keycode key, SDL_Scancode scancode, uint16_t modifiers);

// The code page 437 characters of a text input event (UTF-8); characters the code page
// lacks and control characters are dropped, as no PC key types them.
std::vector<uint8_t> translateTextInput(std::string_view utf8);

}  // namespace qx
