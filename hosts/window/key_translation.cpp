/*
 * Turns an SDL key press into the HostKeyPress that translateKeyPress takes. The key code is
 * looked up among the named keys first; a press that comes out as a character then gets both its
 * layout character and the US character at its place, and the modifier bits are unpacked last.
 */
#include "hosts/window/key_translation.h"

#include <array>

namespace qx {
namespace {

// The size has to match the entries: with fewer, the array ends in zeroed ones, and with more it
// does not compile.
constexpr std::array<NamedHostKey<SDL_Keycode>, 55> kNamedKeys = {{
    {SDLK_PAUSE, HostKey::Pause},
    {SDLK_RETURN, HostKey::Enter},
    {SDLK_RETURN2, HostKey::Enter},
    {SDLK_KP_ENTER, HostKey::KeypadEnter},
    {SDLK_ESCAPE, HostKey::Escape},
    {SDLK_BACKSPACE, HostKey::Backspace},
    {SDLK_TAB, HostKey::Tab},
    {SDLK_HOME, PcKey::Home},
    {SDLK_UP, PcKey::Up},
    {SDLK_PAGEUP, PcKey::PageUp},
    {SDLK_LEFT, PcKey::Left},
    {SDLK_RIGHT, PcKey::Right},
    {SDLK_END, PcKey::End},
    {SDLK_DOWN, PcKey::Down},
    {SDLK_PAGEDOWN, PcKey::PageDown},
    {SDLK_INSERT, PcKey::Insert},
    {SDLK_DELETE, PcKey::Delete},
    {SDLK_KP_0, HostKey::Keypad0},
    {SDLK_KP_1, HostKey::Keypad1},
    {SDLK_KP_2, HostKey::Keypad2},
    {SDLK_KP_3, HostKey::Keypad3},
    {SDLK_KP_4, HostKey::Keypad4},
    {SDLK_KP_5, HostKey::Keypad5},
    {SDLK_KP_6, HostKey::Keypad6},
    {SDLK_KP_7, HostKey::Keypad7},
    {SDLK_KP_8, HostKey::Keypad8},
    {SDLK_KP_9, HostKey::Keypad9},
    {SDLK_KP_PERIOD, HostKey::KeypadPeriod},
    {SDLK_F1, PcKey::F1},
    {SDLK_F2, PcKey::F2},
    {SDLK_F3, PcKey::F3},
    {SDLK_F4, PcKey::F4},
    {SDLK_F5, PcKey::F5},
    {SDLK_F6, PcKey::F6},
    {SDLK_F7, PcKey::F7},
    {SDLK_F8, PcKey::F8},
    {SDLK_F9, PcKey::F9},
    {SDLK_F10, PcKey::F10},
    {SDLK_F11, PcKey::F11},
    {SDLK_F12, PcKey::F12},
    {SDLK_LSHIFT, HostKey::Modifier},
    {SDLK_RSHIFT, HostKey::Modifier},
    {SDLK_LCTRL, HostKey::Modifier},
    {SDLK_RCTRL, HostKey::Modifier},
    {SDLK_LALT, HostKey::Modifier},
    {SDLK_RALT, HostKey::Modifier},
    {SDLK_LGUI, HostKey::Modifier},
    {SDLK_RGUI, HostKey::Modifier},
    {SDLK_MODE, HostKey::Modifier},
    {SDLK_CAPSLOCK, HostKey::Modifier},
    {SDLK_NUMLOCKCLEAR, HostKey::Modifier},
    {SDLK_SCROLLLOCK, HostKey::Modifier},
    {SDLK_UNKNOWN, HostKey::Other},
    {SDLK_APPLICATION, HostKey::Other},
    {SDLK_MENU, HostKey::Other},
}};

// The character on the US key at this place, for the Alt chords the BIOS knows by place.
char usKeyCharacter(SDL_Scancode scancode) {
    // SDL numbers the scan codes of A to Z, and those of 1 to 9, consecutively, so the offset
    // gives the character: two past A is 'c'.
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
        return static_cast<char>('a' + (scancode - SDL_SCANCODE_A));
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
        return static_cast<char>('1' + (scancode - SDL_SCANCODE_1));
    // In SDL's order 0 comes after 9, so the sum above would give ':' for it.
    if (scancode == SDL_SCANCODE_0)
        return '0';
    if (scancode == SDL_SCANCODE_MINUS)
        return '-';
    if (scancode == SDL_SCANCODE_EQUALS)
        return '=';
    return 0;
}

}  // namespace

KeyAction translateKeyDown(SDL_Keycode key, SDL_Scancode scancode, uint16_t modifiers) {
    HostKeyPress press = pressOfNamedKey(kNamedKeys, key);
    // The two characters differ when the layout is not US: on a German one, the key at the US Y
    // gives 'z' by layout and 'y' by place. A key code past ASCII sets no layout character here.
    if (press.key == HostKey::Character) {
        // SDL's key codes of the keys that type ASCII are that character, unshifted.
        if (key > ' ' - 1 && key < 0x7F)
            press.layoutCharacter = static_cast<char>(key);
        press.placeCharacter = usKeyCharacter(scancode);
    }
    // Shift and Ctrl count from either side, while the two Alt keys stay apart.
    press.modifiers = {
        .shift = (modifiers & KMOD_SHIFT) != 0,
        .ctrl = (modifiers & KMOD_CTRL) != 0,
        .leftAlt = (modifiers & KMOD_LALT) != 0,
        .rightAlt = (modifiers & KMOD_RALT) != 0,
        .modeSwitch = (modifiers & KMOD_MODE) != 0,
        .numLock = (modifiers & KMOD_NUM) != 0,
    };
    return translateKeyPress(press);
}

}  // namespace qx
