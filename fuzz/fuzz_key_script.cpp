// Any bytes as a key script: a script or an error with a position inside the text, never a
// crash, a hang or an endless expansion: the items never outnumber the script's bytes, and
// the keys typed stay within their bound.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "hosts/headless/key_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto parsed = qx::parseKeyScript(text);
    if (auto* error = std::get_if<qx::KeyScriptError>(&parsed)) {
        if (error->line < 1 || error->column < 1 || error->message.empty())
            std::abort();
        return 0;
    }
    // Memory follows the script's length: never more items than bytes, whatever the
    // repetitions, and never more keys than a script may type.
    const qx::KeyScript& script = std::get<qx::KeyScript>(parsed);
    if (script.size() > size || qx::typedKeyCount(script) > qx::kMaxTypedKeys)
        std::abort();
    for (const qx::ScriptItem& item : script) {
        if (item.count < 1 || item.count > qx::kMaxRepeat)
            std::abort();
    }
    return 0;
}
