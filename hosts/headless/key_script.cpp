#include "hosts/headless/key_script.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>

#include "pc/cp437.h"
#include "pc/key_queue.h"

namespace qx {
namespace {

constexpr char32_t kByteOrderMark = 0xFEFF;

// A character of the script with the place it stands at.
struct Placed {
    char32_t character;
    int line;
    int column;
};

struct NamedKey {
    std::string_view name;  // lower case
    ScriptItem::Kind kind;
    uint8_t code;
};

constexpr std::array<NamedKey, 28> kNamedKeys = {{
    {"enter", ScriptItem::Kind::Character, kKeyEnter},
    {"esc", ScriptItem::Kind::Character, kKeyEscape},
    {"space", ScriptItem::Kind::Character, ' '},
    {"tab", ScriptItem::Kind::Character, kKeyTab},
    {"bksp", ScriptItem::Kind::Character, kKeyBackspace},
    {"lt", ScriptItem::Kind::Character, '<'},
    {"up", ScriptItem::Kind::Extended, kScanUp},
    {"down", ScriptItem::Kind::Extended, kScanDown},
    {"left", ScriptItem::Kind::Extended, kScanLeft},
    {"right", ScriptItem::Kind::Extended, kScanRight},
    {"home", ScriptItem::Kind::Extended, kScanHome},
    {"end", ScriptItem::Kind::Extended, kScanEnd},
    {"pgup", ScriptItem::Kind::Extended, kScanPageUp},
    {"pgdn", ScriptItem::Kind::Extended, kScanPageDown},
    {"ins", ScriptItem::Kind::Extended, kScanInsert},
    {"del", ScriptItem::Kind::Extended, kScanDelete},
    {"f1", ScriptItem::Kind::Extended, kScanF1},
    {"f2", ScriptItem::Kind::Extended, kScanF1 + 1},
    {"f3", ScriptItem::Kind::Extended, kScanF1 + 2},
    {"f4", ScriptItem::Kind::Extended, kScanF1 + 3},
    {"f5", ScriptItem::Kind::Extended, kScanF1 + 4},
    {"f6", ScriptItem::Kind::Extended, kScanF1 + 5},
    {"f7", ScriptItem::Kind::Extended, kScanF1 + 6},
    {"f8", ScriptItem::Kind::Extended, kScanF1 + 7},
    {"f9", ScriptItem::Kind::Extended, kScanF1 + 8},
    {"f10", ScriptItem::Kind::Extended, kScanF1 + 9},
    {"f11", ScriptItem::Kind::Extended, kScanF11},
    {"f12", ScriptItem::Kind::Extended, kScanF12},
}};

std::string codePointText(char32_t character) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(character));
    return buffer;
}

std::string utf8Of(const std::vector<Placed>& characters) {
    std::string out;
    for (const Placed& p : characters)
        appendUtf8(out, p.character);
    return out;
}

struct ParseFailure {
    KeyScriptError error;
};

[[noreturn]] void fail(int line, int column, std::string message) {
    throw ParseFailure{KeyScriptError{line, column, std::move(message)}};
}

// Decodes the script into characters with their lines and columns. CR and LF are kept
// here so that a token can be told not to cross a line end.
std::vector<Placed> decode(std::string_view text) {
    std::vector<Placed> out;
    int line = 1;
    int column = 1;
    size_t position = 0;
    while (position < text.size()) {
        std::optional<char32_t> character = decodeUtf8(text, position);
        if (!character)
            fail(line, column, "malformed UTF-8");
        if (out.empty() && line == 1 && column == 1 && *character == kByteOrderMark)
            continue;
        out.push_back(Placed{*character, line, column});
        if (*character == U'\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return out;
}

bool isAsciiDigit(char32_t c) {
    return c >= U'0' && c <= U'9';
}

bool isShotNameCharacter(char32_t c) {
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || isAsciiDigit(c) || c == U'-' ||
           c == U'_' || c == U'.';
}

// A run of the script's characters, [begin, end); an empty run still marks a place, so an
// error can point at what is missing.
struct Span {
    size_t begin;
    size_t end;
};

class Parser {
  public:
    explicit Parser(std::vector<Placed> characters) : chars_(std::move(characters)) {}

    KeyScript parse() {
        while (at_ < chars_.size()) {
            const Placed& c = chars_[at_];
            if (c.character == U'\r' || c.character == U'\n') {
                ++at_;
            } else if (c.character == U'<') {
                parseToken();
            } else {
                std::optional<uint8_t> code = unicodeToCp437(c.character);
                if (!code) {
                    fail(c.line, c.column,
                         "character " + codePointText(c.character) +
                             " has no code page 437 code (type it as <#N>)");
                }
                countTyped(1, at_);
                script_.push_back(ScriptItem{ScriptItem::Kind::Character, *code, 0, {}});
                ++at_;
            }
        }
        return std::move(script_);
    }

  private:
    // The place of character index, or of the end of its line when index is past the token.
    const Placed& placeOf(size_t index) const { return chars_[std::min(index, close_)]; }

    [[noreturn]] void failAt(size_t index, std::string message) const {
        const Placed& p = placeOf(index);
        fail(p.line, p.column, std::move(message));
    }

    std::string textOf(Span span) const {
        return utf8Of(std::vector<Placed>(chars_.begin() + span.begin, chars_.begin() + span.end));
    }

    // Reads a decimal number made of digits only; nothing when the span is not one or the
    // value exceeds max.
    std::optional<uint64_t> numberIn(Span span, uint64_t max) const {
        if (span.begin == span.end)
            return std::nullopt;
        uint64_t value = 0;
        for (size_t i = span.begin; i < span.end; ++i) {
            if (!isAsciiDigit(chars_[i].character))
                return std::nullopt;
            value = value * 10 + (chars_[i].character - U'0');
            if (value > max)
                return std::nullopt;
        }
        return value;
    }

    void parseToken() {
        size_t open = at_;
        close_ = open + 1;
        while (close_ < chars_.size() && chars_[close_].character != U'>' &&
               chars_[close_].character != U'\n' && chars_[close_].character != U'\r') {
            ++close_;
        }
        if (close_ == chars_.size() || chars_[close_].character != U'>') {
            close_ = chars_.size() - 1;
            failAt(open, "\"<\" starts a token that is not closed on its line (<lt> types \"<\")");
        }
        if (close_ == open + 1)
            failAt(open, "empty token \"<>\" (<lt> types \"<\")");

        // NAME, then an argument after blanks, then *COUNT.
        size_t i = open + 1;
        Span name{i, i};
        while (i < close_ && chars_[i].character != U' ' && chars_[i].character != U'*')
            ++i;
        name.end = i;
        std::optional<Span> argument;
        if (i < close_ && chars_[i].character == U' ') {
            while (i < close_ && chars_[i].character == U' ')
                ++i;
            size_t begin = i;
            while (i < close_ && chars_[i].character != U'*')
                ++i;
            argument = Span{begin, i};
        }
        std::optional<Span> count;
        size_t star = i;
        if (i < close_)
            count = Span{i + 1, close_};  // chars_[i] is '*'

        if (name.begin == name.end)
            failAt(name.begin, "a token's name follows \"<\" at once");
        std::string lowerName;
        for (size_t k = name.begin; k < name.end; ++k) {
            char32_t c = chars_[k].character;
            if (c >= U'A' && c <= U'Z')
                c = c - U'A' + U'a';
            appendUtf8(lowerName, c);
        }

        if (lowerName == "wait" || lowerName == "shot") {
            std::string display = lowerName == "wait" ? "<Wait N>" : "<Shot NAME>";
            if (count)
                failAt(star, display + " cannot be repeated");
            if (lowerName == "wait") {
                parseWait(argument.value_or(Span{name.end, name.end}));
            } else {
                parseShot(argument.value_or(Span{name.end, name.end}));
            }
            at_ = close_ + 1;
            return;
        }

        ScriptItem item;
        if (!lowerName.empty() && lowerName[0] == '#') {
            if (argument)
                failAt(argument->begin, "<#N> takes no blank");
            std::optional<uint64_t> code = numberIn(Span{name.begin + 1, name.end}, 255);
            if (!code)
                failAt(name.begin + 1, "<#N> needs a character code from 0 to 255");
            item = ScriptItem{ScriptItem::Kind::Character, static_cast<uint8_t>(*code), 0, {}};
        } else if (lowerName == "break") {
            item.kind = ScriptItem::Kind::Break;
        } else if (lowerName.size() == 6 && lowerName.starts_with("ctrl+") && lowerName[5] >= 'a' &&
                   lowerName[5] <= 'z') {
            // Ctrl+letter types 1 to 26, as the PC keyboard gives them.
            if (argument)
                failAt(argument->begin, "<" + textOf(name) + "> takes no argument");
            item = ScriptItem{
                ScriptItem::Kind::Character, static_cast<uint8_t>(lowerName[5] - 'a' + 1), 0, {}};
        } else {
            const NamedKey* key = nullptr;
            for (const NamedKey& candidate : kNamedKeys) {
                if (candidate.name == lowerName)
                    key = &candidate;
            }
            if (key == nullptr)
                failAt(name.begin, "unknown key \"" + textOf(name) + "\"");
            item = ScriptItem{key->kind, key->code, 0, {}};
            if (argument) {
                failAt(argument->begin, "<" + textOf(name) + "> takes no argument");
            }
        }
        if (argument && lowerName == "break")
            failAt(argument->begin, "<Break> takes no argument");

        uint64_t times = 1;
        if (count) {
            std::optional<uint64_t> n = numberIn(*count, kMaxRepeat);
            if (!n || *n == 0) {
                failAt(count->begin,
                       "a repeat count *N needs a number from 1 to " + std::to_string(kMaxRepeat));
            }
            times = *n;
        }
        countTyped(times, open);
        item.count = static_cast<uint32_t>(times);
        script_.push_back(std::move(item));
        at_ = close_ + 1;
    }

    // Adds keys typed by the item that starts at index, and refuses the script there when
    // they take it past kMaxTypedKeys.
    void countTyped(uint64_t keys, size_t index) {
        typed_ += keys;
        if (typed_ > kMaxTypedKeys) {
            const Placed& p = chars_[index];
            fail(p.line, p.column,
                 "the script types more than " + std::to_string(kMaxTypedKeys) + " keys");
        }
    }

    void parseWait(Span argument) {
        std::optional<uint64_t> ms = numberIn(argument, UINT32_MAX);
        if (!ms) {
            failAt(argument.begin, "<Wait N> needs a number of milliseconds from 0 to " +
                                       std::to_string(UINT32_MAX));
        }
        script_.push_back(ScriptItem{ScriptItem::Kind::Wait, 0, static_cast<uint32_t>(*ms), {}});
    }

    void parseShot(Span argument) {
        size_t length = argument.end - argument.begin;
        if (length == 0)
            failAt(argument.begin, "<Shot NAME> needs a name");
        for (size_t k = argument.begin; k < argument.end; ++k) {
            if (!isShotNameCharacter(chars_[k].character)) {
                failAt(k, "a shot name holds only letters, digits, \"-\", \"_\" and \".\"");
            }
        }
        if (chars_[argument.begin].character == U'.') {
            failAt(argument.begin, "a shot name must not start with \".\"");
        }
        if (length > kMaxShotNameLength) {
            failAt(argument.begin,
                   "a shot name has at most " + std::to_string(kMaxShotNameLength) + " characters");
        }
        std::string name = textOf(argument);
        script_.push_back(ScriptItem{ScriptItem::Kind::Shot, 0, 0, name});
    }

    std::vector<Placed> chars_;
    size_t at_ = 0;
    size_t close_ = 0;  // the '>' of the token being parsed
    uint64_t typed_ = 0;
    KeyScript script_;
};

}  // namespace

uint64_t typedKeyCount(const KeyScript& script) {
    uint64_t keys = 0;
    for (const ScriptItem& item : script) {
        if (item.kind != ScriptItem::Kind::Wait && item.kind != ScriptItem::Kind::Shot)
            keys += item.count;
    }
    return keys;
}

std::variant<KeyScript, KeyScriptError> parseKeyScript(std::string_view text) {
    try {
        return Parser(decode(text)).parse();
    } catch (const ParseFailure& failure) {
        return failure.error;
    }
}

}  // namespace qx
