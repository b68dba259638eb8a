#include "hosts/window/key_translation.h"

#include <array>
#include <optional>

#include "pc/cp437.h"
#include "pc/key_queue.h"
#include "pc/pc_keys.h"

namespace qx {
namespace {

KeyAction characters(std::vector<uint8_t> bytes) {
    return KeyAction{KeyAction::Kind::Characters, std::move(bytes)};
}
KeyAction extended(uint8_t scanCode) {
    return characters({0, scanCode});
}
KeyAction ofKind(KeyAction::Kind kind) {
    return KeyAction{kind, {}};
}

// The keys of the cursor block, the keypad key that stands for each when Num Lock (inverted
// by Shift) does not make it a digit, and the PC key they give.
struct NavigationKey {
    SDL_Keycode key;
    SDL_Keycode keypadKey;
    PcKey pcKey;
};

constexpr std::array<NavigationKey, 10> kNavigationKeys = {{
    {SDLK_HOME, SDLK_KP_7, PcKey::Home},
    {SDLK_UP, SDLK_KP_8, PcKey::Up},
    {SDLK_PAGEUP, SDLK_KP_9, PcKey::PageUp},
    {SDLK_LEFT, SDLK_KP_4, PcKey::Left},
    {SDLK_RIGHT, SDLK_KP_6, PcKey::Right},
    {SDLK_END, SDLK_KP_1, PcKey::End},
    {SDLK_DOWN, SDLK_KP_2, PcKey::Down},
    {SDLK_PAGEDOWN, SDLK_KP_3, PcKey::PageDown},
    {SDLK_INSERT, SDLK_KP_0, PcKey::Insert},
    {SDLK_DELETE, SDLK_KP_PERIOD, PcKey::Delete},
}};

std::optional<PcKey> navigationKeyOf(SDL_Keycode key) {
    for (const NavigationKey& entry : kNavigationKeys) {
        if (entry.key == key)
            return entry.pcKey;
    }
    return std::nullopt;
}

std::optional<SDL_Keycode> keypadNavigationKey(SDL_Keycode key) {
    for (const NavigationKey& entry : kNavigationKeys) {
        if (entry.keypadKey == key)
            return entry.key;
    }
    return std::nullopt;
}

bool isKeypadDigitKey(SDL_Keycode key) {
    return keypadNavigationKey(key).has_value() || key == SDLK_KP_5;
}

// The PC key of a function key.
std::optional<PcKey> functionKeyOf(SDL_Keycode key) {
    if (key >= SDLK_F1 && key <= SDLK_F10)
        return static_cast<PcKey>(static_cast<int>(PcKey::F1) + (key - SDLK_F1));
    if (key == SDLK_F11)
        return PcKey::F11;
    if (key == SDLK_F12)
        return PcKey::F12;
    return std::nullopt;
}

// The character on the US key at this place, for the Alt chords the BIOS knows by place.
std::optional<char> usKeyCharacter(SDL_Scancode scancode) {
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
    return std::nullopt;
}

// Control characters that Ctrl chords type besides Ctrl+letter.
std::optional<KeyAction> ctrlChord(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) {
        return characters({static_cast<uint8_t>(key - SDLK_a + 1)});
    }
    switch (key) {
        case SDLK_LEFTBRACKET:
            return characters({27});
        case SDLK_BACKSLASH:
            return characters({28});
        case SDLK_RIGHTBRACKET:
            return characters({29});
        case SDLK_6:
            return characters({30});
        case SDLK_MINUS:
            return characters({31});
        case SDLK_2:
            return extended(3);
        case SDLK_SPACE:
            return characters({' '});
        default:
            return std::nullopt;
    }
}

bool isModifierKey(SDL_Keycode key) {
    switch (key) {
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
        case SDLK_LCTRL:
        case SDLK_RCTRL:
        case SDLK_LALT:
        case SDLK_RALT:
        case SDLK_LGUI:
        case SDLK_RGUI:
        case SDLK_MODE:
        case SDLK_CAPSLOCK:
        case SDLK_NUMLOCKCLEAR:
        case SDLK_SCROLLLOCK:
            return true;
        default:
            return false;
    }
}

}  // namespace

KeyAction translateKeyDown(SDL_Keycode key, SDL_Scancode scancode, uint16_t modifiers) {
    const bool shift = (modifiers & KMOD_SHIFT) != 0;
    const bool ctrl = (modifiers & KMOD_CTRL) != 0;
    const bool alt = (modifiers & KMOD_ALT) != 0;
    // Right Alt is AltGr on many layouts and Ctrl+Alt is AltGr on some systems: such
    // chords type characters, so only a lone left Alt makes Alt chords of letters.
    const bool leftAltOnly =
        (modifiers & KMOD_LALT) && !(modifiers & KMOD_RALT) && !(modifiers & KMOD_MODE) && !ctrl;
    const bool ctrlOnly = ctrl && !alt && !(modifiers & KMOD_MODE);

    if (isModifierKey(key))
        return ofKind(KeyAction::Kind::FromTextInput);

    if (key == SDLK_PAUSE) {
        return ofKind(ctrl ? KeyAction::Kind::Break : KeyAction::Kind::Ignored);
    }
    if (key == SDLK_RETURN || key == SDLK_KP_ENTER || key == SDLK_RETURN2) {
        if (alt)
            return ofKind(KeyAction::Kind::ToggleFullscreen);
        return characters({static_cast<uint8_t>(ctrl ? 10 : kKeyEnter)});
    }
    if (key == SDLK_F5 && ctrl && !alt && !shift)
        return ofKind(KeyAction::Kind::Screenshot);
    // Ctrl+F7 gives the PC 0 then 100 ("d"), which neither program acts on.
    if (key == SDLK_F7 && ctrl && !alt && !shift)
        return ofKind(KeyAction::Kind::ToggleGuides);
    if (auto function = functionKeyOf(key))
        return extended(extendedScanCode(*function, {shift, ctrl, alt}));

    if (key == SDLK_ESCAPE)
        return alt ? extended(1) : characters({kKeyEscape});
    if (key == SDLK_BACKSPACE) {
        if (alt)
            return extended(14);
        return characters({static_cast<uint8_t>(ctrl ? 127 : kKeyBackspace)});
    }
    if (key == SDLK_TAB) {
        if (alt)
            return extended(165);
        if (ctrl)
            return extended(148);
        if (shift)
            return extended(15);
        return characters({kKeyTab});
    }

    SDL_Keycode navigationKey = key;
    if (isKeypadDigitKey(key)) {
        const bool numeric = ((modifiers & KMOD_NUM) != 0) != shift;
        if (numeric && !ctrl && !alt)
            return ofKind(KeyAction::Kind::FromTextInput);
        if (numeric || key == SDLK_KP_5)
            return ofKind(KeyAction::Kind::Ignored);
        navigationKey = *keypadNavigationKey(key);
    }
    if (auto navigation = navigationKeyOf(navigationKey)) {
        return extended(extendedScanCode(*navigation, {shift, ctrl, alt}));
    }

    if (ctrlOnly) {
        if (auto action = ctrlChord(key))
            return *action;
        return ofKind(KeyAction::Kind::Ignored);
    }
    if (leftAltOnly) {
        if (auto character = usKeyCharacter(scancode))
            return extended(altScanCode(*character));
        return ofKind(KeyAction::Kind::Ignored);
    }
    return ofKind(KeyAction::Kind::FromTextInput);
}

std::vector<uint8_t> translateTextInput(std::string_view utf8) {
    std::vector<uint8_t> out;
    size_t position = 0;
    while (position < utf8.size()) {
        std::optional<char32_t> character = decodeUtf8(utf8, position);
        if (!character || *character < 0x20 || *character == 0x7F)
            continue;
        if (std::optional<uint8_t> code = unicodeToCp437(*character))
            out.push_back(*code);
    }
    return out;
}

}  // namespace qx
