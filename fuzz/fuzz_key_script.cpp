// Any bytes as a key script: a script or an error with a position inside the text, never a
// crash, a hang or an endless expansion.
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
    }
    return 0;
}
