#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qx {

// One step of a headless key script, in 12 bytes: a run of plain characters is one step
// whose codes are kept, a byte each, in the script's text.
struct ScriptItem {
    enum class Kind : uint8_t {
        Characters,  // types the codes text[offset, offset + value) one after another
        Character,   // types `code`, `value` times
        Extended,    // types 0, then `code` (a scan code), `value` times
        Break,       // Ctrl-Break, `value` times
        Wait,        // `value` ms of virtual time pass before the next key is available
        Shot,        // a snapshot named text[offset, offset + value)
        Click,       // the left button pressed and released at PC pixel (value, offset)
        Drag,        // the left button pressed at (value & 0xFFFF, value >> 16), the pointer
                     // moved with it held to (offset & 0xFFFF, offset >> 16), released
    };
    Kind kind = Kind::Character;
    uint8_t code = 0;
    // The times a key is typed (a token's *N), the milliseconds of a wait, or the length of
    // a run of characters or of a shot's name.
    uint32_t value = 1;
    uint32_t offset = 0;
    friend bool operator==(const ScriptItem&, const ScriptItem&) = default;
};

struct KeyScript {
    std::vector<ScriptItem> items;
    // The code page 437 codes of the runs of characters, and the names of the shots.
    std::string text;

    std::string_view textOf(const ScriptItem& item) const {
        return std::string_view(text).substr(item.offset, item.value);
    }
    friend bool operator==(const KeyScript&, const KeyScript&) = default;
};

struct KeyScriptError {
    int line = 0;    // 1-based
    int column = 0;  // 1-based, in characters
    std::string message;
};

// The longest key script read, in bytes. A script of plain characters types a key a byte
// and may type kMaxTypedKeys keys, with room for its tokens and line ends; a longer file is
// refused before it is read.
inline constexpr uint64_t kMaxKeyScriptSize = 16 * 1024 * 1024;
// The most times one token may be repeated with `*N`.
inline constexpr uint32_t kMaxRepeat = 100000;
// The most keys a script may type in all, repetitions counted.
inline constexpr uint64_t kMaxTypedKeys = 10'000'000;
// The longest snapshot name.
inline constexpr size_t kMaxShotNameLength = 64;

// Parses a key script (UTF-8 text). Every character other than `<`, CR and LF types its
// code page 437 code; CR and LF are skipped. Tokens, names case-insensitive:
//   <Enter> <Esc> <Space> <Tab> <Bksp> <lt>            13 27 32 9 8 '<'
//   <Up> <Down> <Left> <Right> <Home> <End> <PgUp> <PgDn> <Ins> <Del> <F1>..<F12>
//                                                      0 then the key's scan code
//   <Ctrl+A> .. <Ctrl+Z>                               1 to 26
//   <#N>                                               the character N, 0 to 255
//   <Break>                                            Ctrl-Break
//   <Wait N>                                           N ms of virtual time
//   <Shot NAME>                                        a snapshot
//   <Click X Y>                                        the left button at PC pixel (X, Y)
//   <Drag X1 Y1 X2 Y2>                                 the left button held from one pixel
//                                                      to another
// X is 0 to 319 and Y 0 to 199, the pixels of the 320x200 screen.
// A key token (every one but Wait, Shot, Click and Drag) may end in *N, N from 1 to kMaxRepeat, to
// repeat it; it stays one item with that count. A script that types more than
// kMaxTypedKeys keys in all is refused where it goes past. A shot NAME is a plain file
// name: 1 to kMaxShotNameLength letters, digits, '-', '_' and '.', not starting with '.',
// so that its files always land inside the snapshot folder. A token ends on its own line.
// The script takes about a byte of memory for each character it types, and at most 12
// bytes for each token.
std::variant<KeyScript, KeyScriptError> parseKeyScript(std::string_view text);

// The keys a script types (characters, extended keys and breaks), repetitions counted.
uint64_t typedKeyCount(const KeyScript& script);

}  // namespace qx
