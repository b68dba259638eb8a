#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qx {

// One step of a headless key script.
struct ScriptItem {
    enum class Kind {
        Character,  // types `code`
        Extended,   // types 0, then `code` (a scan code)
        Break,      // Ctrl-Break
        Wait,       // `waitMs` of virtual time pass before the next key is available
        Shot,       // a snapshot named `shotName`
    };
    Kind kind = Kind::Character;
    uint8_t code = 0;
    uint32_t waitMs = 0;
    std::string shotName;
    // How many times the step is played one after the other (a token's *N).
    uint32_t count = 1;
    friend bool operator==(const ScriptItem&, const ScriptItem&) = default;
};

struct KeyScriptError {
    int line = 0;    // 1-based
    int column = 0;  // 1-based, in characters
    std::string message;
};

using KeyScript = std::vector<ScriptItem>;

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
// A key token (every one but Wait and Shot) may end in *N, N from 1 to kMaxRepeat, to
// repeat it; it stays one item with that count. A script that types more than
// kMaxTypedKeys keys in all is refused where it goes past. A shot NAME is a plain file name: 1 to
// kMaxShotNameLength letters, digits, '-', '_' and '.', not starting with '.', so that its
// files always land inside the snapshot folder. A token ends on its own line.
std::variant<KeyScript, KeyScriptError> parseKeyScript(std::string_view text);

// The keys a script types (characters, extended keys and breaks), repetitions counted.
uint64_t typedKeyCount(const KeyScript& script);

}  // namespace qx
