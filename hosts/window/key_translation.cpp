#include "hosts/window/key_translation.h"

#include <array>

namespace qx {
namespace {

struct NamedKey {
    SDL_Keycode sdlKey;
    HostKey key;
};

constexpr std::array<NamedKey, 45> kNamedKeys = {{
    {SDLK_PAUSE, HostKey::Pause},
    {SDLK_RETURN, HostKey::Enter},
    {SDLK_RETURN2, HostKey::Enter},
    {SDLK_KP_ENTER, HostKey::KeypadEnter},
    {SDLK_ESCAPE, HostKey::Escape},
    {SDLK_BACKSPACE, HostKey::Backspace},
    {SDLK_TAB, HostKey::Tab},
    {SDLK_HOME, HostKey::Home},
    {SDLK_UP, HostKey::Up},
    {SDLK_PAGEUP, HostKey::PageUp},
    {SDLK_LEFT, HostKey::Left},
    {SDLK_RIGHT, HostKey::Right},
    {SDLK_END, HostKey::End},
    {SDLK_DOWN, HostKey::Down},
    {SDLK_PAGEDOWN, HostKey::PageDown},
    {SDLK_INSERT, HostKey::Insert},
    {SDLK_DELETE, HostKey::Delete},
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
    {SDLK_F11, HostKey::F11},
    {SDLK_F12, HostKey::F12},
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

HostKey hostKeyOf(SDL_Keycode key) {
    if (key >= SDLK_F1 && key <= SDLK_F10)
        return static_cast<HostKey>(static_cast<int>(HostKey::F1) + (key - SDLK_F1));
    for (const NamedKey& entry : kNamedKeys) {
        if (entry.sdlKey == key)
            return entry.key;
    }
    return HostKey::Character;
}

// The character on the US key at this place, for the Alt chords the BIOS knows by place.
char usKeyCharacter(SDL_Scancode scancode) {
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
        return static_cast<char>('a' + (scancode - SDL_SCANCODE_A));
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
        return static_cast<char>('1' + (scancode - SDL_SCANCODE_1));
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
    HostKeyPress press;
    press.key = hostKeyOf(key);
    if (press.key == HostKey::Character) {
        // SDL's key codes of the keys that type ASCII are that character, unshifted.
        if (key > ' ' - 1 && key < 0x7F)
            press.layoutCharacter = static_cast<char>(key);
        press.placeCharacter = usKeyCharacter(scancode);
    }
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
