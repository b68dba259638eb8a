#pragma once

#include <cstdint>

namespace qx {

// The keys of the PC's cursor and editing block and its function keys, which the keyboard
// delivers as extended keys (0, then a scan code).
enum class PcKey : uint8_t {
    Up,
    Down,
    Left,
    Right,
    Home,
    End,
    PageUp,
    PageDown,
    Insert,
    Delete,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
};

struct KeyModifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

// The scan code the BIOS gives for the key with these modifiers held; Alt wins over Ctrl,
// and Ctrl over Shift. Shift leaves the cursor and editing keys as they are.
uint8_t extendedScanCode(PcKey key, KeyModifiers modifiers);

// The scan code of Alt with a letter (either case), a digit, '-' or '=', by its place on
// the PC keyboard; 0 when that chord has none.
uint8_t altScanCode(char character);

}  // namespace qx
