#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qx {

// One key as the PC keyboard delivers it: a character, an extended key (0 and then its scan
// code), or Ctrl-Break.
struct DosKey {
    enum class Kind : uint8_t { Character, Extended, Break };
    Kind kind = Kind::Character;
    uint8_t code = 0;
    friend bool operator==(const DosKey&, const DosKey&) = default;
};

// Turns the bytes a terminal sends for key presses into PC keys: CSI and SS3 sequences of
// xterm, rxvt and the Linux console for the cursor, editing and function keys (with
// Shift, Ctrl and Alt), ESC-prefixed keys as Alt, UTF-8 text as code page 437, control
// bytes as the Ctrl keys of the PC, and ^C as Ctrl-Break.
//
// The bytes may come in any split: a sequence cut across two reads is kept until the rest
// arrives. An ESC that nothing follows within kEscapeTimeoutNs is the ESC key.
class KeyDecoder {
  public:
    static constexpr uint64_t kEscapeTimeoutNs = 50'000'000;

    // Decodes bytes that arrived at nowNs; complete keys are appended to keys.
    void feed(std::string_view bytes, uint64_t nowNs, std::vector<DosKey>& keys);

    // When an incomplete sequence is held: the time at which it is given up and taken as
    // the keys it started with (ESC alone, ...).
    std::optional<uint64_t> pendingDeadline() const;

    // Gives up a held sequence whose deadline has come (or any, with force).
    void expire(uint64_t nowNs, std::vector<DosKey>& keys, bool force = false);

  private:
    void decodePending(std::vector<DosKey>& keys);

    std::string pending_;
    uint64_t lastByteNs_ = 0;
};

}  // namespace qx
