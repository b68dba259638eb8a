/*
 * Turns a host's key presses and typed text into the bytes the PC's keyboard queue takes, or into
 * commands for the host itself. translateKeyPress tests the keys with fixed meanings first, then
 * the keypad, then Ctrl and Alt chords; what is left answers FromTextInput, and its character
 * comes through translateTextInput instead. A host must therefore drop the text of a press whose
 * action swallows it, or one press would count twice.
 */
#include "hosts/common/key_translation.h"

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
// The leading 0 tells the reader that a scan code follows, not a character: scan code 15 goes in
// as 0, 15.
KeyAction extended(uint8_t scanCode) {
    return characters({0, scanCode});
}
KeyAction ofKind(KeyAction::Kind kind) {
    return KeyAction{kind, {}};
}

// The keypad keys that stand for cursor and editing keys when Num Lock (inverted by Shift)
// does not make them digits, and the PC key each gives.
struct KeypadKey {
    HostKey key;
    PcKey pcKey;
};

constexpr std::array<KeypadKey, 10> kKeypadKeys = {{
    {HostKey::Keypad7, PcKey::Home},
    {HostKey::Keypad8, PcKey::Up},
    {HostKey::Keypad9, PcKey::PageUp},
    {HostKey::Keypad4, PcKey::Left},
    {HostKey::Keypad6, PcKey::Right},
    {HostKey::Keypad1, PcKey::End},
    {HostKey::Keypad2, PcKey::Down},
    {HostKey::Keypad3, PcKey::PageDown},
    {HostKey::Keypad0, PcKey::Insert},
    {HostKey::KeypadPeriod, PcKey::Delete},
}};

std::optional<PcKey> keypadNavigationKey(HostKey key) {
    for (const KeypadKey& entry : kKeypadKeys) {
        if (entry.key == key)
            return entry.pcKey;
    }
    return std::nullopt;
}

// Keypad5 has no entry in the table, as it stands for no cursor key, but it still types a digit
// under Num Lock.
bool isKeypadDigitKey(HostKey key) {
    return keypadNavigationKey(key).has_value() || key == HostKey::Keypad5;
}

// Control characters that Ctrl chords type.
std::optional<KeyAction> ctrlChord(const HostKeyPress& press) {
    if (press.key != HostKey::Character)
        return std::nullopt;
    const char c = press.layoutCharacter;
    // The letter's place in the alphabet is its control character: 'c' gives 'c' - 'a' + 1 = 3.
    // Shift is not looked at, so Ctrl+Shift+C gives 3 too.
    if (c >= 'a' && c <= 'z')
        return characters({static_cast<uint8_t>(c - 'a' + 1)});
    switch (c) {
        case '[':
            return characters({27});
        case '\\':
            return characters({28});
        case ']':
            return characters({29});
        case '6':
            return characters({30});
        case '-':
            return characters({31});
        case '2':
            // Ctrl+2 is the one chord here that gives an extended code, 0 then 3, as the BIOS
            // reports the NUL character.
            return extended(3);
        case ' ':
            return characters({' '});
        default:
            return std::nullopt;
    }
}

}  // namespace

KeyAction translateKeyPress(const HostKeyPress& press) {
    const HostModifiers& m = press.modifiers;
    const bool shift = m.shift;
    const bool ctrl = m.ctrl;
    const bool alt = m.leftAlt || m.rightAlt;
    // Right Alt is AltGr on many layouts and Ctrl+Alt is AltGr on some systems: such
    // chords type characters, so only a lone left Alt makes Alt chords of letters.
    const bool leftAltOnly = m.leftAlt && !m.rightAlt && !m.modeSwitch && !ctrl;
    // With any Alt or the mode switch held, Ctrl may be part of AltGr, so such a press is left to
    // the text it types.
    const bool ctrlOnly = ctrl && !alt && !m.modeSwitch;
    const HostKey key = press.key;

    if (key == HostKey::Modifier)
        return ofKind(KeyAction::Kind::FromTextInput);

    if (key == HostKey::Pause)
        return ofKind(ctrl ? KeyAction::Kind::Break : KeyAction::Kind::Ignored);
    if (key == HostKey::Enter || key == HostKey::KeypadEnter) {
        if (alt)
            return ofKind(KeyAction::Kind::ToggleFullscreen);
        return characters({static_cast<uint8_t>(ctrl ? 10 : kKeyEnter)});
    }
    if (key == HostKey::Extended) {
        // The host's own chords need Ctrl with neither Shift nor Alt; Ctrl+Shift+F5, for one, goes
        // on to the PC as an extended key.
        const bool ctrlAlone = ctrl && !alt && !shift;
        if (press.extendedKey == PcKey::F5 && ctrlAlone)
            return ofKind(KeyAction::Kind::Screenshot);
        // Ctrl+F7 gives the PC 0 then 100 ("d"), which neither program acts on.
        if (press.extendedKey == PcKey::F7 && ctrlAlone)
            return ofKind(KeyAction::Kind::ToggleGuides);
        return extended(extendedScanCode(press.extendedKey, {shift, ctrl, alt}));
    }

    if (key == HostKey::Escape)
        return alt ? extended(1) : characters({kKeyEscape});
    if (key == HostKey::Backspace) {
        // Alt is tested before Ctrl, so with both held the Alt code wins; Tab below keeps the same
        // order, with Shift last.
        if (alt)
            return extended(14);
        return characters({static_cast<uint8_t>(ctrl ? 127 : kKeyBackspace)});
    }
    if (key == HostKey::Tab) {
        if (alt)
            return extended(165);
        if (ctrl)
            return extended(148);
        if (shift)
            return extended(15);
        return characters({kKeyTab});
    }

    if (isKeypadDigitKey(key)) {
        // Shift inverts Num Lock: with both on, Keypad7 is Home, and with Num Lock off, Shift
        // makes it the digit 7.
        const bool numeric = m.numLock != shift;
        if (numeric && !ctrl && !alt)
            return ofKind(KeyAction::Kind::FromTextInput);
        // Digits with Ctrl or Alt give nothing, and neither does Keypad5 when it is no digit. Its
        // return here also means that the lookup below always finds an entry.
        if (numeric || key == HostKey::Keypad5)
            return ofKind(KeyAction::Kind::Ignored);
        return extended(extendedScanCode(*keypadNavigationKey(key), {shift, ctrl, alt}));
    }

    if (ctrlOnly) {
        // The host's help: the PC keyboard gives nothing for Ctrl and "/", so neither
        // program, nor the key capture of qxsetup, ever sees it.
        if (press.key == HostKey::Character && press.layoutCharacter == '/' && !shift)
            return ofKind(KeyAction::Kind::ToggleHelp);
        // A chord that ctrlChord doesn't know is ignored, not left to the text input, so Ctrl with
        // such a key types nothing.
        if (auto action = ctrlChord(press))
            return *action;
        return ofKind(KeyAction::Kind::Ignored);
    }
    if (leftAltOnly) {
        // Alt chords go by the key's place on a US keyboard, not by the user's layout; 0 means the
        // key has no such place.
        if (press.key == HostKey::Character && press.placeCharacter != 0)
            return extended(altScanCode(press.placeCharacter));
        return ofKind(KeyAction::Kind::Ignored);
    }
    // Plain and shifted characters end up here, and AltGr chords too, since only the text input
    // knows what the layout makes of them.
    return ofKind(KeyAction::Kind::FromTextInput);
}

std::vector<uint8_t> translateTextInput(std::string_view utf8) {
    std::vector<uint8_t> out;
    size_t position = 0;
    while (position < utf8.size()) {
        // decodeUtf8 moves position on, and the loop ends only through that; a sequence it can't
        // decode is skipped.
        std::optional<char32_t> character = decodeUtf8(utf8, position);
        // Enter, Tab, Escape and Backspace already gave their codes as key presses, so control
        // characters in the text would repeat them. Of the rest, "é" (U+00E9) becomes the single
        // byte 130.
        if (!character || *character < 0x20 || *character == 0x7F)
            continue;
        if (std::optional<uint8_t> code = unicodeToCp437(*character))
            out.push_back(*code);
    }
    return out;
}

}  // namespace qx
