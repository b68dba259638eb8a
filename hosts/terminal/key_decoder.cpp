#include "hosts/terminal/key_decoder.h"

#include <array>
#include <charconv>

#include "pc/cp437.h"
#include "pc/key_queue.h"
#include "pc/pc_keys.h"

namespace qx {
namespace {

constexpr uint8_t kEsc = 0x1B;

constexpr uint8_t kScanShiftTab = 15;
constexpr uint8_t kScanCtrlAt = 3;  // Ctrl+2, which the terminal sends as NUL

using NamedKey = PcKey;
using Modifiers = KeyModifiers;

// xterm's modifier parameter: 1 + Shift 1 + Alt 2 + Ctrl 4 (+ Meta 8, taken as Alt).
Modifiers xtermModifiers(int parameter) {
    Modifiers modifiers;
    if (parameter < 2)
        return modifiers;
    int bits = parameter - 1;
    modifiers.shift = (bits & 1) != 0;
    modifiers.alt = (bits & (2 | 8)) != 0;
    modifiers.ctrl = (bits & 4) != 0;
    return modifiers;
}

void pushNamed(NamedKey key, Modifiers modifiers, std::vector<DosKey>& keys) {
    keys.push_back({DosKey::Kind::Extended, extendedScanCode(key, modifiers)});
}

// A byte typed without ESC before it, as the PC keyboard gives it.
void pushTyped(uint8_t byte, std::vector<DosKey>& keys) {
    if (byte == 0x03) {
        keys.push_back({DosKey::Kind::Break, 0});
    } else if (byte == 0x7F) {
        keys.push_back({DosKey::Kind::Character, kKeyBackspace});
    } else if (byte == 0x00) {
        keys.push_back({DosKey::Kind::Extended, kScanCtrlAt});
    } else {
        keys.push_back({DosKey::Kind::Character, byte});
    }
}

// The numeric parameters of a CSI sequence ("1;5" gives 1, 5); missing ones are 0, and
// sub-parameters after ':' are ignored.
std::array<int, 3> csiParameters(std::string_view text) {
    std::array<int, 3> values{};
    size_t index = 0;
    size_t start = 0;
    while (index < values.size() && start <= text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view field = text.substr(start, end - start);
        field = field.substr(0, field.find(':'));
        std::from_chars(field.data(), field.data() + field.size(), values[index]);
        ++index;
        start = end + 1;
    }
    return values;
}

template <typename Code>
struct KeyCode {
    Code code;
    NamedKey key;
};

template <typename Code, size_t N>
std::optional<NamedKey> lookUp(const std::array<KeyCode<Code>, N>& table, Code code) {
    for (const auto& entry : table) {
        if (entry.code == code)
            return entry.key;
    }
    return std::nullopt;
}

// The number of a "CSI number ~" key.
constexpr std::array<KeyCode<int>, 20> kTildeKeys = {{
    {1, NamedKey::Home}, {7, NamedKey::Home}, {2, NamedKey::Insert}, {3, NamedKey::Delete},
    {4, NamedKey::End},  {8, NamedKey::End},  {5, NamedKey::PageUp}, {6, NamedKey::PageDown},
    {11, NamedKey::F1},  {12, NamedKey::F2},  {13, NamedKey::F3},    {14, NamedKey::F4},
    {15, NamedKey::F5},  {17, NamedKey::F6},  {18, NamedKey::F7},    {19, NamedKey::F8},
    {20, NamedKey::F9},  {21, NamedKey::F10}, {23, NamedKey::F11},   {24, NamedKey::F12},
}};

// The final letter of a cursor key or of F1 to F4, after CSI or SS3.
constexpr std::array<KeyCode<uint8_t>, 10> kLetterKeys = {{
    {'A', NamedKey::Up},
    {'B', NamedKey::Down},
    {'C', NamedKey::Right},
    {'D', NamedKey::Left},
    {'H', NamedKey::Home},
    {'F', NamedKey::End},
    {'P', NamedKey::F1},
    {'Q', NamedKey::F2},
    {'R', NamedKey::F3},
    {'S', NamedKey::F4},
}};

// rxvt's shifted (lower-case) cursor keys.
constexpr std::array<KeyCode<uint8_t>, 4> kRxvtArrows = {{
    {'a', NamedKey::Up},
    {'b', NamedKey::Down},
    {'c', NamedKey::Right},
    {'d', NamedKey::Left},
}};

std::optional<NamedKey> tildeKey(int code) {
    return lookUp(kTildeKeys, code);
}

std::optional<NamedKey> letterKey(uint8_t final) {
    return lookUp(kLetterKeys, final);
}

std::optional<NamedKey> rxvtArrow(uint8_t final) {
    return lookUp(kRxvtArrows, final);
}

// A character given with modifiers by the "CSI code ; modifiers u" and
// "CSI 27 ; modifiers ; code ~" forms.
void pushModifiedCharacter(int code, Modifiers modifiers, std::vector<DosKey>& keys) {
    if (code <= 0 || code > 0x10FFFF)
        return;
    if (modifiers.ctrl && code < 128) {
        int lower = (code >= 'A' && code <= 'Z') ? code + 32 : code;
        if (lower >= 'a' && lower <= 'z') {
            pushTyped(static_cast<uint8_t>(lower - 'a' + 1), keys);
            return;
        }
    }
    if (modifiers.alt && code < 128) {
        if (uint8_t scan = altScanCode(static_cast<char>(code))) {
            keys.push_back({DosKey::Kind::Extended, scan});
            return;
        }
    }
    if (code == 127) {
        pushTyped(0x7F, keys);
        return;
    }
    if (std::optional<uint8_t> byte = unicodeToCp437(static_cast<char32_t>(code))) {
        pushTyped(*byte, keys);
    }
}

// Acts on a complete CSI sequence: parameters, intermediates and the final byte.
void actOnCsi(std::string_view parameters, std::string_view intermediates, uint8_t final,
              std::vector<DosKey>& keys) {
    if (!parameters.empty() && parameters[0] >= '<' && parameters[0] <= '?')
        return;
    std::array<int, 3> values = csiParameters(parameters);
    if (intermediates == "$" && final == '$') {
        // rxvt: Shift with an editing or function key.
        if (std::optional<NamedKey> key = tildeKey(values[0]))
            pushNamed(*key, {true}, keys);
        return;
    }
    if (!intermediates.empty())
        return;
    if (std::optional<NamedKey> key = letterKey(final)) {
        pushNamed(*key, xtermModifiers(values[1]), keys);
    } else if (std::optional<NamedKey> arrow = rxvtArrow(final)) {
        pushNamed(*arrow, {true}, keys);
    } else if (final == '~' || final == '^' || final == '@') {
        if (values[0] == 27) {
            pushModifiedCharacter(values[2], xtermModifiers(values[1]), keys);
            return;
        }
        Modifiers modifiers = xtermModifiers(values[1]);
        if (final != '~')
            modifiers.ctrl = true;  // rxvt: ^ is Ctrl, @ is Ctrl+Shift
        if (final == '@')
            modifiers.shift = true;
        if (std::optional<NamedKey> key = tildeKey(values[0]))
            pushNamed(*key, modifiers, keys);
    } else if (final == 'Z') {
        keys.push_back({DosKey::Kind::Extended, kScanShiftTab});
    } else if (final == 'u') {
        pushModifiedCharacter(values[0], xtermModifiers(values[1]), keys);
    }
    // Anything else (focus reports, the keypad's centre key, ...) has no PC key.
}

// Acts on a complete SS3 sequence: an optional modifier digit string and the final byte.
void actOnSs3(std::string_view digits, uint8_t final, std::vector<DosKey>& keys) {
    int modifier = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), modifier);
    if (std::optional<NamedKey> key = letterKey(final)) {
        pushNamed(*key, xtermModifiers(modifier), keys);
    } else if (std::optional<NamedKey> arrow = rxvtArrow(final)) {
        pushNamed(*arrow, {.ctrl = true}, keys);  // rxvt: Ctrl with a cursor key
    } else if (final == 'M') {
        pushTyped(kKeyEnter, keys);  // the keypad's Enter in application mode
    } else if (final >= 'j' && final <= 'y') {
        pushTyped(static_cast<uint8_t>("*+,-./0123456789"[final - 'j']), keys);
    } else if (final == 'X') {
        pushTyped('=', keys);
    }
}

enum class Parse { Complete, Incomplete };

struct ParseResult {
    Parse parse;
    size_t length = 0;  // bytes consumed when complete
};

bool isParameterByte(uint8_t byte) {
    return byte >= 0x30 && byte <= 0x3F;
}
bool isIntermediateByte(uint8_t byte) {
    return byte >= 0x20 && byte <= 0x2F;
}
bool isFinalByte(uint8_t byte) {
    return byte >= 0x40 && byte <= 0x7E;
}

// A sequence that starts with ESC at text[0].
ParseResult parseEscape(std::string_view text, std::vector<DosKey>& keys) {
    if (text.size() < 2)
        return {Parse::Incomplete};
    uint8_t second = static_cast<uint8_t>(text[1]);
    if (second == '[') {
        size_t at = 2;
        if (at < text.size() && text[at] == '[') {
            // The Linux console's F1 to F5: ESC [ [ A to E.
            if (at + 1 >= text.size())
                return {Parse::Incomplete};
            uint8_t letter = static_cast<uint8_t>(text[at + 1]);
            if (letter >= 'A' && letter <= 'E') {
                pushNamed(static_cast<NamedKey>(static_cast<int>(NamedKey::F1) + letter - 'A'), {},
                          keys);
            }
            return {Parse::Complete, at + 2};
        }
        size_t parametersStart = at;
        while (at < text.size() && isParameterByte(static_cast<uint8_t>(text[at])))
            ++at;
        size_t intermediatesStart = at;
        while (at < text.size() && isIntermediateByte(static_cast<uint8_t>(text[at]))) {
            // rxvt ends Shift sequences in '$', which is an intermediate byte elsewhere.
            if (text[at] == '$' && at == intermediatesStart && at > parametersStart) {
                actOnCsi(text.substr(parametersStart, at - parametersStart), "$", '$', keys);
                return {Parse::Complete, at + 1};
            }
            ++at;
        }
        if (at >= text.size())
            return {Parse::Incomplete};
        uint8_t final = static_cast<uint8_t>(text[at]);
        // A broken sequence is dropped up to the byte that broke it.
        if (!isFinalByte(final))
            return {Parse::Complete, at};
        actOnCsi(text.substr(parametersStart, intermediatesStart - parametersStart),
                 text.substr(intermediatesStart, at - intermediatesStart), final, keys);
        return {Parse::Complete, at + 1};
    }
    if (second == 'O') {
        size_t at = 2;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9')
            ++at;
        if (at >= text.size())
            return {Parse::Incomplete};
        uint8_t final = static_cast<uint8_t>(text[at]);
        if (!isFinalByte(final))
            return {Parse::Complete, at};
        actOnSs3(text.substr(2, at - 2), final, keys);
        return {Parse::Complete, at + 1};
    }
    if (second >= 0x20 && second < 0x7F) {
        // ESC before a printable character: the terminal's Alt (meta sends escape).
        if (uint8_t scan = altScanCode(static_cast<char>(second))) {
            keys.push_back({DosKey::Kind::Extended, scan});
        } else {
            pushTyped(second, keys);
        }
        return {Parse::Complete, 2};
    }
    // ESC before a control byte, another ESC or a non-ASCII character: ESC itself, and
    // the next byte starts a key of its own.
    keys.push_back({DosKey::Kind::Character, kKeyEscape});
    return {Parse::Complete, 1};
}

// The length a UTF-8 sequence announces by its first byte; 0 for a byte that cannot start one.
size_t utf8Length(uint8_t lead) {
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes, uint64_t nowNs, std::vector<DosKey>& keys) {
    if (bytes.empty())
        return;
    pending_.append(bytes);
    lastByteNs_ = nowNs;
    decodePending(keys);
}

void KeyDecoder::decodePending(std::vector<DosKey>& keys) {
    std::string_view text = pending_;
    size_t at = 0;
    while (at < text.size()) {
        uint8_t byte = static_cast<uint8_t>(text[at]);
        if (byte == kEsc) {
            ParseResult result = parseEscape(text.substr(at), keys);
            if (result.parse == Parse::Incomplete)
                break;
            at += result.length;
        } else if (byte < 0x80) {
            pushTyped(byte, keys);
            ++at;
        } else {
            size_t length = utf8Length(byte);
            if (length == 0) {
                ++at;  // a stray continuation or invalid byte
                continue;
            }
            if (at + length > text.size()) {
                bool continuationsSoFar = true;
                for (size_t i = at + 1; i < text.size(); ++i) {
                    continuationsSoFar &= (static_cast<uint8_t>(text[i]) & 0xC0) == 0x80;
                }
                if (continuationsSoFar)
                    break;  // the rest is still to come
            }
            size_t position = at;
            std::optional<char32_t> character = decodeUtf8(text, position);
            at = position;
            if (!character)
                continue;
            if (std::optional<uint8_t> code = unicodeToCp437(*character))
                pushTyped(*code, keys);
        }
    }
    pending_.erase(0, at);
}

std::optional<uint64_t> KeyDecoder::pendingDeadline() const {
    if (pending_.empty())
        return std::nullopt;
    return lastByteNs_ + kEscapeTimeoutNs;
}

void KeyDecoder::expire(uint64_t nowNs, std::vector<DosKey>& keys, bool force) {
    if (pending_.empty())
        return;
    if (!force && nowNs < lastByteNs_ + kEscapeTimeoutNs)
        return;
    while (!pending_.empty()) {
        if (static_cast<uint8_t>(pending_[0]) == kEsc) {
            // The ESC key, and what followed it typed as itself.
            keys.push_back({DosKey::Kind::Character, kKeyEscape});
            pending_.erase(0, 1);
            decodePending(keys);
        } else {
            pending_.clear();  // the start of a UTF-8 character that never completed
        }
    }
}

}  // namespace qx
