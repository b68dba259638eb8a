/*
 * Translates text between code page 437 and UTF-8, one character at a time. Outward, each byte
 * becomes a glyph through cp437ToUnicode and is encoded by appendUtf8. Inward, decodeUtf8 takes a
 * character off the text and unicodeToCp437 looks it up in a table built from the same glyphs, so
 * the two directions agree. Byte 0 is the exception: it goes out as a blank and so comes back as
 * 32.
 */
#include "pc/cp437.h"

#include <array>
#include <unordered_map>

namespace qx {
namespace {

// Glyphs of bytes 0 to 31 and 128 to 255; 32 to 126 are ASCII and 127 is the house.
constexpr std::array<char32_t, 32> kLowGlyphs = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};

constexpr std::array<char32_t, 128> kHighGlyphs = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// Built on the first lookup and kept for the rest of the run. It inverts cp437ToUnicode for codes
// 1 to 255; code 0 is left to the control character loop, which maps U+0000 to it.
const std::unordered_map<char32_t, uint8_t>& reverseTable() {
    static const std::unordered_map<char32_t, uint8_t> table = [] {
        std::unordered_map<char32_t, uint8_t> map;
        for (int code = 255; code >= 1; --code) {
            map[cp437ToUnicode(static_cast<uint8_t>(code))] = static_cast<uint8_t>(code);
        }
        // Control characters type themselves; their glyphs map back to the same codes.
        for (char32_t c = 0; c < 32; ++c)
            map[c] = static_cast<uint8_t>(c);
        // Code 127 is entered above under its house glyph U+2302, so the control character U+007F
        // needs an entry of its own.
        map[0x7F] = 0x7F;
        // Common look-alikes that people type for the same glyphs.
        map[0x03B2] = 0xE1;  // Greek beta as sharp s
        map[0x2205] = 0xED;  // empty set as phi
        map[0x2208] = 0xEE;  // element of as epsilon
        map[0x2126] = 0xEA;  // ohm sign as omega
        return map;
    }();
    return table;
}

}  // namespace

char32_t cp437ToUnicode(uint8_t code) {
    if (code < 32)
        return kLowGlyphs[code];
    if (code < 127)
        return code;
    if (code == 127)
        return 0x2302;
    return kHighGlyphs[code - 128];
}

std::optional<uint8_t> unicodeToCp437(char32_t character) {
    const auto& table = reverseTable();
    auto found = table.find(character);
    if (found == table.end())
        return std::nullopt;
    return found->second;
}

// The first byte carries the length and the top bits, each later byte six more bits. The heart
// U+2665 takes the three-byte branch and becomes E2 99 A5.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string cp437ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char byte : text) {
        uint8_t code = static_cast<uint8_t>(byte);
        appendUtf8(out, code == 0 ? U' ' : cp437ToUnicode(code));
    }
    return out;
}

// The position must be below text.size() on entry, because the lead byte is read unchecked. Every
// path advances it by at least one, which is what ends the loop in utf8ToCp437.
std::optional<char32_t> decodeUtf8(std::string_view text, size_t& position) {
    auto byteAt = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    uint8_t lead = byteAt(position);
    int length = lead < 0x80           ? 1
                 : (lead >> 5) == 0x6  ? 2
                 : (lead >> 4) == 0xE  ? 3
                 : (lead >> 3) == 0x1E ? 4
                                       : 0;
    // Length 0 means a stray continuation byte or an invalid lead. The size test comes before the
    // later bytes are read, so a sequence cut off by the end of the text is never read past it.
    if (length == 0 || position + length > text.size()) {
        ++position;
        return std::nullopt;
    }
    // Keeps the lead's payload bits: the mask is 0x1F for two bytes, 0x0F for three and 0x07 for
    // four.
    char32_t value = length == 1 ? lead : lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        uint8_t next = byteAt(position + i);
        if ((next & 0xC0) != 0x80) {
            ++position;
            return std::nullopt;
        }
        value = (value << 6) | (next & 0x3F);
    }
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms, surrogates and values beyond Unicode. C0 80 has the right shape but
    // decodes to 0, below the 0x80 that two bytes must reach.
    if (value < kSmallest[length] || value > 0x10FFFF || (value >= 0xD800 && value < 0xE000)) {
        ++position;
        return std::nullopt;
    }
    position += length;
    return value;
}

std::string utf8ToCp437(std::string_view text) {
    std::string out;
    size_t position = 0;
    while (position < text.size()) {
        auto character = decodeUtf8(text, position);
        auto code = character ? unicodeToCp437(*character) : std::nullopt;
        out += static_cast<char>(code ? *code : '?');
    }
    return out;
}

}  // namespace qx
