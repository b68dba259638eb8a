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
    friend bool operator==(const ScriptItem&, const ScriptItem&) = default;
};

struct KeyScriptError {
    int line = 0;    // 1-based
    int column = 0;  // 1-based, in characters
    std::string message;
};

using KeyScript = std::vector<ScriptItem>;

// Parses a key script (UTF-8 text). Repetitions (`*N`) are expanded.
std::variant<KeyScript, KeyScriptError> parseKeyScript(std::string_view text);

}  // namespace qx
