// Any bytes from a terminal, in any split, decode to keys without a crash, and the decoder
// never holds more than one unfinished sequence once its pause has run out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "hosts/terminal/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    // The first byte chooses where the input is cut into reads.
    const size_t chunk = 1 + data[0] % 16;
    std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    qx::KeyDecoder decoder;
    std::vector<qx::DosKey> keys;
    uint64_t now = 0;
    for (size_t at = 0; at < bytes.size(); at += chunk) {
        decoder.feed(bytes.substr(at, chunk), now, keys);
        now += 1'000'000;
    }
    decoder.expire(now + qx::KeyDecoder::kEscapeTimeoutNs, keys);
    if (decoder.pendingDeadline())
        decoder.expire(now, keys, true);
    if (decoder.pendingDeadline())
        std::abort();
    return 0;
}
