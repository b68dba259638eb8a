#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qx {

// The glyph of a code page 437 byte as a Unicode character. Bytes 1 to 31 and 127 are
// their glyphs (smileys, arrows, house); byte 0 is U+0000, which callers show as a blank.
char32_t cp437ToUnicode(uint8_t code);

// The code page 437 byte for a Unicode character, or nothing when the code page lacks it.
// ASCII control characters map to themselves.
std::optional<uint8_t> unicodeToCp437(char32_t character);

// Code page 437 text to UTF-8, glyph by glyph; byte 0 becomes a blank.
std::string cp437ToUtf8(std::string_view text);

// Appends one Unicode character to a UTF-8 string.
void appendUtf8(std::string& out, char32_t character);

// Decodes one UTF-8 character from text at position; advances position. Gives nothing for
// a malformed sequence (position then moves past one byte).
std::optional<char32_t> decodeUtf8(std::string_view text, size_t& position);

// UTF-8 text to code page 437; characters the code page lacks become '?'.
std::string utf8ToCp437(std::string_view text);

}  // namespace qx
