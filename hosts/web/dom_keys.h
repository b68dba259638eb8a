#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "hosts/common/key_translation.h"

namespace qx {

// The modifier bits the page passes with a key press.
enum DomModifier : unsigned {
    kDomShift = 1,
    kDomCtrl = 2,
    kDomAlt = 4,    // the left Alt key (AltLeft held, or an Alt the browser cannot place)
    kDomAltGr = 8,  // AltGraph, or the right Alt key
    kDomNumLock = 16,
    kDomCapsLock = 32,  // Caps Lock is on: the editor's title says so where it matters
};

// A browser key event as the PC's keyboard sees it: code is the event's physical key name
// ("KeyA", "ArrowUp", "Numpad7"), key the layout's meaning of it ("a", "Q", "ArrowUp").
HostKeyPress domKeyPress(std::string_view code, std::string_view key, unsigned modifiers);

// What a browser key event gives the PC: Ctrl-Break, or the characters for its keyboard
// queue (none for a key the PC does not have or a chord it ignores). The text a press
// types is its key when that is one character; a name such as "ArrowUp" or "Dead" types
// nothing.
struct DomKeyInput {
    bool isBreak = false;
    bool togglesGuides = false;      // Ctrl+F7, which the page keeps for itself
    bool togglesFullscreen = false;  // Alt+Enter, as in the window
    bool togglesHelp = false;        // Ctrl+/, the page's help over the picture
    std::vector<uint8_t> characters;
};
DomKeyInput domKeyInput(std::string_view code, std::string_view key, unsigned modifiers);

}  // namespace qx
