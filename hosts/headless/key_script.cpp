/*
 * Turns the UTF-8 text of a key script into a flat list of steps, or into one error with its line
 * and column. The text is first checked as UTF-8, then walked once from left to right: plain
 * characters are gathered into runs, and each token is split into name, argument and count. The
 * parsing methods share the read position, the start of the line and the end of the current token,
 * and append to one script whose steps point into its text by offset and length. An error is
 * thrown out of any depth and returned as a value at the entry point, so no half-parsed script
 * gets out.
 */
#include "hosts/headless/key_script.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>

#include "dos/escaped_text.h"
#include "pc/adapter.h"
#include "pc/cp437.h"
#include "pc/key_queue.h"

namespace qx {
namespace {

// The kind decides how code is read: a character code for Character, a scan code for Extended.
struct NamedKey {
    std::string_view name;  // lower case
    ScriptItem::Kind kind;
    uint8_t code;
};

// Names are compared with the token's name after it is lowercased, so an entry with a capital
// letter would never match. F1 to F10 have consecutive scan codes and are counted up from kScanF1,
// while F11 and F12 need constants of their own. The array size must grow with the list, as
// surplus entries do not compile.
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

// Pads to at least four hex digits, so é gives "U+00E9". The longest result, eight digits after
// "U+" and the closing zero, takes 11 of the 16 bytes.
std::string codePointText(char32_t character) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(character));
    return buffer;
}

// Carries an error from any depth of the parser up to parseKeyScript, which catches it.
struct ParseFailure {
    KeyScriptError error;
};

[[noreturn]] void fail(int line, int column, std::string message) {
    throw ParseFailure{KeyScriptError{line, column, std::move(message)}};
}

// Skipped at the very start of the text only; it types nothing and takes up no column.
constexpr std::string_view kByteOrderMarkUtf8 = "\xEF\xBB\xBF";

// Refuses the script at its first malformed UTF-8 sequence, before anything else in it is
// looked at.
void checkUtf8(std::string_view text) {
    int line = 1;
    int column = 1;
    size_t position = text.starts_with(kByteOrderMarkUtf8) ? kByteOrderMarkUtf8.size() : 0;
    while (position < text.size()) {
        // decodeUtf8 moves position past the character it read, which is what drives this loop. On
        // failure, line and column still name the place where the bad sequence starts.
        const std::optional<char32_t> character = decodeUtf8(text, position);
        if (!character)
            fail(line, column, "malformed UTF-8");
        if (*character == U'\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
}

bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

// Neither "/" nor "\" nor ":" is let through, so a name cannot lead into another folder or drive.
bool isShotNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isAsciiDigit(c) || c == '-' ||
           c == '_' || c == '.';
}

// A run of the script's bytes, [begin, end); an empty run still marks a place, so an error
// can point at what is missing. Every byte a token's syntax looks at is ASCII, and the
// bytes of other characters (all 0x80 and above in UTF-8) never look like them.
struct Span {
    size_t begin;
    size_t end;
};

// Parses the UTF-8 text where it lies, keeping only the items and the codes they type.
class Parser {
  public:
    // Keeps a view and no copy: the text must outlive the call to parse. The resulting script
    // holds its own bytes.
    explicit Parser(std::string_view text) : text_(text) {}

    // Can be called once per Parser, because the result is moved out of script_ at the end. Each
    // branch of the loop must move at_ forward, or the loop would not end.
    KeyScript parse() {
        checkUtf8(text_);
        if (text_.starts_with(kByteOrderMarkUtf8)) {
            at_ = lineStart_ = kByteOrderMarkUtf8.size();
        }
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (c == '\n') {
                ++at_;
                ++line_;
                lineStart_ = at_;
            } else if (c == '\r') {
                // Line ends add no item, so a run of characters goes on across them: "ab", a line
                // end and "cd" make one run of 4.
                ++at_;
            } else if (c == '<') {
                parseToken();
            } else {
                typeCharacter();
            }
        }
        return std::move(script_);
    }

  private:
    // The column of a byte of the current line: its characters before it, plus one.
    int columnOf(size_t position) const {
        int column = 1;
        for (size_t i = lineStart_; i < position; ++i) {
            // UTF-8 continuation bytes have the form 10xxxxxx and are left out, so each character
            // counts once. In "é<", stored as C3 A9 3C, the "<" at byte 2 is in column 2.
            if ((static_cast<unsigned char>(text_[i]) & 0xC0) != 0x80)
                ++column;
        }
        return column;
    }

    // Fails at a byte of the token being parsed, or at its end when the place is past it.
    [[noreturn]] void failAt(size_t position, std::string message) const {
        // The clamp to close_ makes an error about something missing at the token's end point at
        // the ">". It is meaningful only while a token is being parsed, since close_ keeps its
        // value afterwards.
        fail(line_, columnOf(std::min(position, close_)), std::move(message));
    }

    std::string_view textOf(Span span) const {
        return text_.substr(span.begin, span.end - span.begin);
    }

    // A name as a message shows it: short, and escaped, so that no byte of the script
    // reaches a terminal as a control code.
    std::string shownName(Span name) const { return escapedExcerpt(textOf(name), 32); }

    void typeCharacter() {
        const size_t start = at_;
        const std::optional<char32_t> character = decodeUtf8(text_, at_);
        // checkUtf8 has accepted the whole text before this runs, so the character is there and
        // can be dereferenced in the message below.
        const std::optional<uint8_t> code = unicodeToCp437(character.value_or(0));
        if (!code) {
            // Uses fail and not failAt, because close_ may still belong to an earlier token and
            // would pull the column back to it.
            fail(line_, columnOf(start),
                 "character " + codePointText(*character) +
                     " has no code page 437 code (type it as <#N>)");
        }
        // Counted before anything is stored, so the limit is met at the very character that goes
        // past it.
        countTyped(1, start);
        std::vector<ScriptItem>& items = script_.items;
        // A character right after a run goes on with it: a byte of memory a key.
        if (items.empty() || items.back().kind != ScriptItem::Kind::Characters ||
            items.back().offset + items.back().value != script_.text.size()) {
            // The new run starts at the current end of the text with length 0 and is lengthened
            // below. For "ab<Shot x>c" the text becomes "abxc": a run at 0 of length 2, the shot's
            // name at 2 of length 1, and a new run at 3, since the shot came between.
            items.push_back(ScriptItem{ScriptItem::Kind::Characters, 0, 0,
                                       static_cast<uint32_t>(script_.text.size())});
        }
        ++items.back().value;
        script_.text.push_back(static_cast<char>(*code));
    }

    // Reads a decimal number made of digits only; nothing when the span is not one or the
    // value exceeds max.
    std::optional<uint64_t> numberIn(Span span, uint64_t max) const {
        // Without this test an empty span would pass the loop and count as 0, so "<Wait>" would be
        // taken as a wait of 0 ms.
        if (span.begin == span.end)
            return std::nullopt;
        uint64_t value = 0;
        for (size_t i = span.begin; i < span.end; ++i) {
            if (!isAsciiDigit(text_[i]))
                return std::nullopt;
            // Checking against max after each digit keeps the value small: callers pass at most
            // UINT32_MAX, so ten times that plus 9 fits in 64 bits however many digits follow.
            // With max 255, "256" goes 2, 25, 256 and is refused. Leading zeros are accepted.
            value = value * 10 + static_cast<uint64_t>(text_[i] - '0');
            if (value > max)
                return std::nullopt;
        }
        return value;
    }

    // Handles one token from its "<" to its ">", and leaves at_ just after the ">" on each path
    // that returns. Nothing is added to the script until the token has passed its checks.
    void parseToken() {
        const size_t open = at_;
        close_ = open + 1;
        // The search stops at a line end as well, so a forgotten ">" is reported at its own "<"
        // and does not swallow the lines after it.
        while (close_ < text_.size() && text_[close_] != '>' && text_[close_] != '\n' &&
               text_[close_] != '\r') {
            ++close_;
        }
        if (close_ == text_.size() || text_[close_] != '>') {
            close_ = open;
            failAt(open, "\"<\" starts a token that is not closed on its line (<lt> types \"<\")");
        }
        if (close_ == open + 1)
            failAt(open, "empty token \"<>\" (<lt> types \"<\")");

        // NAME, then an argument after blanks, then *COUNT.
        size_t i = open + 1;
        // "<Wait 500>" gives the name "Wait" and the argument "500"; "<Up*3>" gives the name "Up",
        // no argument and the count "3". A blank before the star, as in "<Up *3>", makes an empty
        // argument, which key tokens refuse.
        Span name{i, i};
        while (i < close_ && text_[i] != ' ' && text_[i] != '*')
            ++i;
        name.end = i;
        std::optional<Span> argument;
        if (i < close_ && text_[i] == ' ') {
            while (i < close_ && text_[i] == ' ')
                ++i;
            // The argument runs up to the star or the ">", trailing blanks included. "<Wait 5 >"
            // is therefore refused as a number, while parsePointer skips such blanks.
            const size_t begin = i;
            while (i < close_ && text_[i] != '*')
                ++i;
            argument = Span{begin, i};
        }
        std::optional<Span> count;
        const size_t star = i;
        if (i < close_)
            count = Span{i + 1, close_};  // text_[i] is '*'

        // Catches "< Enter>" and "<*3>", so the name has at least one character from here on.
        if (name.begin == name.end)
            failAt(name.begin, "a token's name follows \"<\" at once");
        std::string lowerName(textOf(name));
        // Changes ASCII letters only, so the result does not depend on the locale.
        for (char& c : lowerName) {
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        }

        if (lowerName == "click" || lowerName == "drag") {
            const std::string display = lowerName == "click" ? "<Click X Y>" : "<Drag X1 Y1 X2 Y2>";
            if (count)
                failAt(star, display + " cannot be repeated");
            // A missing argument becomes an empty span right after the name, so the parser called
            // here reports it at that place.
            parsePointer(lowerName == "drag", display, argument.value_or(Span{name.end, name.end}));
            at_ = close_ + 1;
            return;
        }
        if (lowerName == "wait" || lowerName == "shot") {
            const std::string display = lowerName == "wait" ? "<Wait N>" : "<Shot NAME>";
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
        if (lowerName[0] == '#') {
            if (argument)
                failAt(argument->begin, "<#N> takes no blank");
            // The digits after "#" are part of the name: "<#13>" gives 13, while "<#>" and
            // "<#256>" are refused.
            const std::optional<uint64_t> code = numberIn(Span{name.begin + 1, name.end}, 255);
            if (!code)
                failAt(name.begin + 1, "<#N> needs a character code from 0 to 255");
            item = ScriptItem{ScriptItem::Kind::Character, static_cast<uint8_t>(*code)};
        } else if (lowerName == "break") {
            if (argument)
                failAt(argument->begin, "<Break> takes no argument");
            item.kind = ScriptItem::Kind::Break;
        } else if (lowerName.size() == 6 && lowerName.starts_with("ctrl+") && lowerName[5] >= 'a' &&
                   lowerName[5] <= 'z') {
            // Ctrl+letter types 1 to 26, as the PC keyboard gives them.
            if (argument)
                failAt(argument->begin, "<" + shownName(name) + "> takes no argument");
            // 'a' gives 1 and 'z' gives 26, so <Ctrl+C> types 3.
            item = ScriptItem{ScriptItem::Kind::Character,
                              static_cast<uint8_t>(lowerName[5] - 'a' + 1)};
        } else {
            const NamedKey* key = nullptr;
            for (const NamedKey& candidate : kNamedKeys) {
                if (candidate.name == lowerName)
                    key = &candidate;
            }
            if (key == nullptr)
                failAt(name.begin, "unknown key \"" + shownName(name) + "\"");
            if (argument)
                failAt(argument->begin, "<" + shownName(name) + "> takes no argument");
            item = ScriptItem{key->kind, key->code};
        }

        uint64_t times = 1;
        if (count) {
            // Zero is refused along with bad numbers, so a key item in the script stands for at
            // least one key.
            const std::optional<uint64_t> n = numberIn(*count, kMaxRepeat);
            if (!n || *n == 0) {
                failAt(count->begin,
                       "a repeat count *N needs a number from 1 to " + std::to_string(kMaxRepeat));
            }
            times = *n;
        }
        // The whole repetition is counted at once and refused at the token's "<", even if part of
        // it would still have fitted.
        countTyped(times, open);
        item.value = static_cast<uint32_t>(times);
        script_.items.push_back(item);
        at_ = close_ + 1;
    }

    // Adds keys typed by the item that starts at position, and refuses the script there
    // when they take it past kMaxTypedKeys.
    void countTyped(uint64_t keys, size_t position) {
        // Cannot overflow: one call adds at most kMaxRepeat, and the first sum past kMaxTypedKeys
        // ends the parse. Exactly kMaxTypedKeys keys are still accepted.
        typed_ += keys;
        if (typed_ > kMaxTypedKeys) {
            fail(line_, columnOf(position),
                 "the script types more than " + std::to_string(kMaxTypedKeys) + " keys");
        }
    }

    void parseWait(Span argument) {
        // The upper bound is what the item's 32-bit value can hold; 0 is a valid wait.
        const std::optional<uint64_t> ms = numberIn(argument, UINT32_MAX);
        if (!ms) {
            failAt(argument.begin, "<Wait N> needs a number of milliseconds from 0 to " +
                                       std::to_string(UINT32_MAX));
        }
        script_.items.push_back(
            ScriptItem{ScriptItem::Kind::Wait, 0, static_cast<uint32_t>(*ms), 0});
    }

    // The pixels of a click or a drag: X and Y pairs, separated by blanks.
    void parsePointer(bool drag, const std::string& display, Span argument) {
        const size_t wanted = drag ? 4 : 2;
        std::vector<uint32_t> numbers;
        size_t i = argument.begin;
        while (i < argument.end) {
            const size_t begin = i;
            while (i < argument.end && text_[i] != ' ')
                ++i;
            // An even number of values read so far means an X comes next, an odd one a Y, so
            // "<Click 100 200>" fails at the 200.
            const auto largest = static_cast<uint64_t>(numbers.size() % 2 == 0 ? kScreenWidth - 1
                                                                               : kScreenHeight - 1);
            const std::optional<uint64_t> number = numberIn(Span{begin, i}, largest);
            // The second test stops at the first number too many and points at it; too few numbers
            // are noticed after the loop.
            if (!number || numbers.size() == wanted) {
                failAt(begin, display + " needs " + std::to_string(wanted) +
                                  " numbers, X from 0 to 319 and Y from 0 to 199");
            }
            numbers.push_back(static_cast<uint32_t>(*number));
            while (i < argument.end && text_[i] == ' ')
                ++i;
        }
        if (numbers.size() != wanted) {
            failAt(argument.end, display + " needs " + std::to_string(wanted) +
                                     " numbers, X from 0 to 319 and Y from 0 to 199");
        }
        if (drag) {
            // Two coordinates share one 32-bit field, X in the low half and Y in the high half,
            // which the range check above makes room for. "<Drag 10 20 300 150>" gives value 10 +
            // 20 * 65536 = 1310730 and offset 300 + 150 * 65536 = 9830700.
            script_.items.push_back(ScriptItem{ScriptItem::Kind::Drag, 0,
                                               numbers[0] | (numbers[1] << 16),
                                               numbers[2] | (numbers[3] << 16)});
        } else {
            script_.items.push_back(ScriptItem{ScriptItem::Kind::Click, 0, numbers[0], numbers[1]});
        }
    }

    void parseShot(Span argument) {
        const size_t length = argument.end - argument.begin;
        if (length == 0)
            failAt(argument.begin, "<Shot NAME> needs a name");
        // Characters are checked before the first dot and the length, so a blank or slash is
        // reported where it stands.
        for (size_t k = argument.begin; k < argument.end; ++k) {
            if (!isShotNameCharacter(text_[k])) {
                failAt(k, "a shot name holds only letters, digits, \"-\", \"_\" and \".\"");
            }
        }
        if (text_[argument.begin] == '.') {
            failAt(argument.begin, "a shot name must not start with \".\"");
        }
        if (length > kMaxShotNameLength) {
            failAt(argument.begin,
                   "a shot name has at most " + std::to_string(kMaxShotNameLength) + " characters");
        }
        // The offset is the text's size before the name is added, so the item must be made before
        // the append below.
        script_.items.push_back(ScriptItem{ScriptItem::Kind::Shot, 0, static_cast<uint32_t>(length),
                                           static_cast<uint32_t>(script_.text.size())});
        script_.text += textOf(argument);
    }

    // Positions and spans in this class are byte offsets into this view; only columns in errors
    // count characters.
    std::string_view text_;
    size_t at_ = 0;
    int line_ = 1;
    size_t lineStart_ = 0;  // the first byte of the current line
    size_t close_ = 0;      // the '>' of the token being parsed
    uint64_t typed_ = 0;
    KeyScript script_;
};

}  // namespace

// Adding value works for the key kinds because it is a length for a run and a repeat count for the
// others. The kinds left out use it for milliseconds, a name's length or coordinates.
// "ab<Up*3><Wait 500>" gives 2 + 3 = 5. A new kind that types no keys must be added to this test.
uint64_t typedKeyCount(const KeyScript& script) {
    uint64_t keys = 0;
    for (const ScriptItem& item : script.items) {
        if (item.kind != ScriptItem::Kind::Wait && item.kind != ScriptItem::Kind::Shot &&
            item.kind != ScriptItem::Kind::Click && item.kind != ScriptItem::Kind::Drag)
            keys += item.value;
    }
    return keys;
}

// Only ParseFailure is turned into a result; other exceptions, such as running out of memory, pass
// to the caller.
std::variant<KeyScript, KeyScriptError> parseKeyScript(std::string_view text) {
    try {
        return Parser(text).parse();
    } catch (const ParseFailure& failure) {
        return failure.error;
    }
}

}  // namespace qx
