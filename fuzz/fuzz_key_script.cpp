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
        for (const char c : error->message) {
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F)
                std::abort();  // a byte of the script would reach the terminal unescaped
        }
        return 0;
    }
    // Memory follows the script's length: never more items or bytes of text than bytes of
    // script, whatever the repetitions, and never more keys than a script may type.
    const qx::KeyScript& script = std::get<qx::KeyScript>(parsed);
    if (script.items.size() > size || script.text.size() > size ||
        qx::typedKeyCount(script) > qx::kMaxTypedKeys)
        std::abort();
    uint64_t textUsed = 0;
    for (size_t i = 0; i < script.items.size(); ++i) {
        const qx::ScriptItem& item = script.items[i];
        switch (item.kind) {
            case qx::ScriptItem::Kind::Characters:
            case qx::ScriptItem::Kind::Shot:
                // Runs and names lie in the text one after the other; two runs never follow
                // one another without something between them.
                if (item.value < 1 || item.offset != textUsed ||
                    (item.kind == qx::ScriptItem::Kind::Shot &&
                     item.value > qx::kMaxShotNameLength) ||
                    (item.kind == qx::ScriptItem::Kind::Characters && i > 0 &&
                     script.items[i - 1].kind == qx::ScriptItem::Kind::Characters))
                    std::abort();
                textUsed += item.value;
                break;
            case qx::ScriptItem::Kind::Wait:
                break;
            case qx::ScriptItem::Kind::Click:
                // A click lands on the PC screen: x in value, y in offset.
                if (item.value >= 320 || item.offset >= 200)
                    std::abort();
                break;
            case qx::ScriptItem::Kind::Drag:
                // Both ends on the PC screen, each point packed as x | y << 16.
                for (const uint32_t point : {item.value, item.offset}) {
                    if ((point & 0xFFFF) >= 320 || (point >> 16) >= 200)
                        std::abort();
                }
                break;
            default:
                if (item.value < 1 || item.value > qx::kMaxRepeat)
                    std::abort();
        }
    }
    if (textUsed != script.text.size())
        std::abort();
    return 0;
}
